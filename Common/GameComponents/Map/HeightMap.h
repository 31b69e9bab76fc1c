#pragma once
#include <cstdint>
#include <vector>

#include <boost/serialization/access.hpp>
#include <boost/serialization/split_member.hpp>

#include "Common/BaseComponents/Containers/SimpleArray.h"
#include "Common/BaseComponents/Math/Vector.h"
#include "Common/GameComponents/Map/MapInfo.h"

namespace map {

// The source heights of a relief patch: a square grid of 16-bit height codes with a border of
// one sample on every side, the variance that drives the tessellation, and the water flags.
//
// Sample (i, j), i along x and j along z, runs over -b .. n - 1 + b (b the border, n the
// inner samples per side, N = n + 2b stored per side) and lies at (i, j) × ReliefDetail from
// the patch origin. A height map remembers the map parameters it was made for, so that its
// codes keep their meaning (and Resample knows the old grid) whatever the map does later.
//
// Archive form: "Data" (the N × N codes), "Water" ("WaterMap", "WaterSplitInfo", N × N
// bytes each), "ReliefVariance" (n × n bytes). Reading checks the sizes against the current
// map parameters and refuses a record that does not match with common::failure, leaving the
// height map as it was.
class HeightMap {
public:
    struct WaterVariance {
        common::SimpleArray<unsigned char> waterMap;       // 1 where the sample is below the sea
        common::SimpleArray<unsigned char> waterSplitInfo; // 1 where the water mesh must split

        template <class Archive>
        void serialize(Archive& ar, unsigned int version);
    };

    // The 16-bit code of height h over the parameters' height range: 0 below it, 65535 above.
    static std::uint16_t Quantise(float h, const MapInfo& parameters);

    bool Empty() const { return heights_.Empty(); }
    // Arrays sized for the parameters (contents not initialised); the parameters kept.
    void Resize(const MapInfo& parameters);
    // Every height h, the water map to match; sized from the current map parameters when
    // empty. Variance and split flags are not touched.
    void Fill(float h);

    const MapInfo& GetParameters() const { return parameters_; }
    std::int32_t GetStoredSide() const { return side_; } // N
    std::int32_t GetInnerSide() const { return inner_; } // n
    std::int32_t GetBorder() const { return border_; }   // b

    std::uint16_t GetCode(int i, int j) const { return heights_[Index(i, j)]; }
    float GetHeight(int i, int j) const { return Decode(heights_[Index(i, j)]); }
    // Stores the quantised height and the sample's below-sea flag.
    void SetHeight(int i, int j, float h);
    math::vec3 GetPosition(int i, int j) const;
    bool IsBelowSea(int i, int j) const { return water_.waterMap[Index(i, j)] != 0; }
    float GetWaterDepth(int i, int j) const;
    // Inner samples only.
    std::uint8_t GetVariance(int i, int j) const { return reliefVariance_[i + j * inner_]; }
    // Stores max(stored, v); returns the stored value.
    std::uint8_t RaiseVariance(int i, int j, std::uint8_t v);
    bool GetWaterSplit(int i, int j) const { return water_.waterSplitInfo[Index(i, j)] != 0; }
    // A set flag is stored; a clear one leaves the sample. Returns the stored flag.
    bool SetWaterSplit(int i, int j, bool split);
    // Variance and split flags to 0, ready for a new variance pass.
    void ClearVariance();
    // The below-sea flags recomputed from the heights.
    void UpdateWaterMap();

    // Normal of an inner sample from its eight neighbours; (0, 1, 0) on flat ground.
    math::vec3 GetNormal(int i, int j) const;
    // The lowest stored height, and the larger of the highest and the sea level plus 5.
    void GetRange(float& minHeight, float& maxHeight) const;
    // The n heights along an edge of the inner grid (edge-height sides: 0 +z, 1 +x, 2 -z,
    // 3 -x), appended in order of rising i or j.
    void GetEdgeHeights(int edgeSide, std::vector<float>& heights) const;
    // Writes the heights along the same edge in the same order, stopping where the list ends.
    void SetEdgeHeights(int edgeSide, const std::vector<float>& heights);
    // The heights of other's edge otherSide onto this one's edgeSide, as far as both reach.
    // Over the same height range the codes themselves are copied: coding a decoded height
    // again can come out one code lower, which would leave a step between the patches.
    void CopyEdge(int edgeSide, const HeightMap& other, int otherSide);
    // A grid sized for the new parameters, each sample the bilinear interpolation of the old
    // samples at its place (the old grid's last sample where it runs out), coded over the new
    // height range with the new sea level. Variance and split flags are cleared.
    void Resample(const MapInfo& newParameters);

    const common::SimpleArray<unsigned short>& GetHeights() const { return heights_; }
    const common::SimpleArray<unsigned char>& GetReliefVariance() const { return reliefVariance_; }
    const WaterVariance& GetWater() const { return water_; }

private:
    friend class boost::serialization::access;
    template <class Archive>
    void save(Archive& ar, unsigned int version) const;
    template <class Archive>
    void load(Archive& ar, unsigned int version);
    BOOST_SERIALIZATION_SPLIT_MEMBER()

    void AdoptParameters(const MapInfo& parameters);
    // The sample k of an edge of the inner grid; false for a side that is none.
    bool EdgeSample(int edgeSide, int k, int& i, int& j) const;
    std::uint32_t Index(int i, int j) const {
        return static_cast<std::uint32_t>((j + border_) * side_ + (i + border_));
    }
    float Decode(std::uint16_t code) const {
        return static_cast<float>(code * parameters_.HeightStep() + parameters_.MinHeight());
    }

    common::SimpleArray<unsigned short> heights_;
    common::SimpleArray<unsigned char> reliefVariance_;
    WaterVariance water_;

    MapInfo parameters_;
    std::int32_t side_ = 0;
    std::int32_t inner_ = 0;
    std::int32_t border_ = 0;
};

} // namespace map
