/*
 * Stores relief heights as 16-bit codes and keeps a below-sea flag beside each one. Adopted map
 * parameters give the codes their meaning, so the arrays and parameters have to change together,
 * as in Resize and load. Heights enter through Quantise and leave through Decode, and code that
 * writes heights also refreshes the water flags by comparing codes with the sea level's code.
 * Resample rebuilds the grid from a copy of itself, while variance and split flags build up until
 * they are cleared for another pass.
 */
#include "Common/GameComponents/Map/HeightMap.h"

#include <algorithm>
#include <cmath>

#include <boost/serialization/nvp.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"
#include "Common/BaseComponents/Common/Exception.h"
#include "Common/BaseComponents/Math/MathConstants.h"

namespace map {

namespace {

// Only GetWaterDepth subtracts this gap; the below-sea flags compare codes without it.
constexpr float kWaterSurfaceGap = 0.1f;

} // namespace

std::uint16_t HeightMap::Quantise(float h, const MapInfo& p) {
    if (h > p.MaxHeight()) return 0xFFFF;
    // The negated test is what catches a NaN: it fails every comparison, so h < MinHeight would
    // let it through to the integer cast.
    if (!(h >= p.MinHeight())) return 0; // below the range, or not a number
    const double code = static_cast<double>(h - p.MinHeight()) * p.HeightScale();
    // The cap keeps rounding near MaxHeight from pushing the code past 16 bits. The cast drops the
    // fraction, so 1234.9 is stored as 1234.
    return static_cast<std::uint16_t>(std::min(code, 65535.0));
}

// Sets the parameters and the sides derived from them but leaves the arrays alone, so a caller
// must also supply arrays of side_ × side_ and inner_ × inner_ elements.
void HeightMap::AdoptParameters(const MapInfo& parameters) {
    parameters_ = parameters;
    side_ = parameters.ReliefVertsPerSide();
    border_ = parameters.ReliefBorder();
    inner_ = side_ - 2 * border_;
}

void HeightMap::Resize(const MapInfo& parameters) {
    AdoptParameters(parameters);
    // Heights and water flags include the border, variance does not: with 35 stored samples per
    // side and a border of 1, that is 1225 elements against 33 × 33 = 1089.
    const auto stored = static_cast<std::uint32_t>(side_ * side_);
    heights_.Resize(stored);
    reliefVariance_.Resize(static_cast<std::uint32_t>(inner_ * inner_));
    water_.waterMap.Resize(stored);
    water_.waterSplitInfo.Resize(stored);
    // A new patch saved before its variance is computed must not write stray bytes.
    heights_.Fill(0);
    reliefVariance_.Fill(0);
    water_.waterMap.Fill(0);
    water_.waterSplitInfo.Fill(0);
}

void HeightMap::Fill(float h) {
    if (Empty()) Resize(MapInfo::Instance());
    // Coded only after the possible Resize, which sets parameters_. A map that already has samples
    // keeps its own parameters here, even if the current map's differ.
    const std::uint16_t code = Quantise(h, parameters_);
    heights_.Fill(code);
    water_.waterMap.Fill(parameters_.SeaLevelCode() >= code ? 1 : 0);
}

void HeightMap::SetHeight(int i, int j, float h) {
    const std::uint32_t at = Index(i, j);
    heights_[at] = Quantise(h, parameters_);
    // Compares codes rather than heights, so a sample whose code equals the sea's counts as below
    // it.
    water_.waterMap[at] = parameters_.SeaLevelCode() >= heights_[at] ? 1 : 0;
}

math::vec3 HeightMap::GetPosition(int i, int j) const {
    const float step = parameters_.ReliefDetail();
    return math::vec3(static_cast<float>(i) * step, GetHeight(i, j), static_cast<float>(j) * step);
}

// Negative where the ground rises above the lowered surface. With the sea at 20, ground at 17
// gives 2.9 and ground at 20 gives -0.1, although that last sample's flag is set.
float HeightMap::GetWaterDepth(int i, int j) const {
    return parameters_.SeaLevel() - kWaterSurfaceGap - GetHeight(i, j);
}

std::uint8_t HeightMap::RaiseVariance(int i, int j, std::uint8_t v) {
    // Variance has no border, so this index omits the border offset of Index, and i and j must
    // stay within 0 .. inner_ - 1.
    std::uint8_t& stored = reliefVariance_[static_cast<std::uint32_t>(i + j * inner_)];
    stored = std::max(stored, v);
    return stored;
}

bool HeightMap::SetWaterSplit(int i, int j, bool split) {
    unsigned char& stored = water_.waterSplitInfo[Index(i, j)];
    if (split) stored = 1;
    return stored != 0;
}

void HeightMap::ClearVariance() {
    reliefVariance_.Fill(0);
    water_.waterSplitInfo.Fill(0);
}

void HeightMap::UpdateWaterMap() {
    const std::uint16_t sea = parameters_.SeaLevelCode();
    for (std::uint32_t k = 0; k < heights_.Size(); ++k)
        water_.waterMap[k] = sea >= heights_[k] ? 1 : 0;
}

// Sums the cross products of neighbouring directions around the sample. An inner sample on the
// edge reads neighbours at -1 or inner_, so the border must be at least one sample wide.
math::vec3 HeightMap::GetNormal(int i, int j) const {
    // The order goes once round the sample, and its sense makes the cross products point up;
    // reversing it would turn the normals downwards.
    static constexpr int kRing[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1},
                                        {1, 1},   {1, 0},  {1, -1}, {0, -1}};
    const float step = parameters_.ReliefDetail();
    const float h0 = GetHeight(i, j);
    math::vec3 e[8];
    for (int k = 0; k < 8; ++k) {
        const int dx = kRing[k][0], dz = kRing[k][1];
        // With unit directions, each product's length depends on the angle between two neighbours
        // and not on their distance, so diagonals gain no weight from being longer.
        e[k] = math::Normalized(math::vec3(static_cast<float>(dx) * step,
                                           GetHeight(i + dx, j + dz) - h0,
                                           static_cast<float>(dz) * step));
    }
    math::vec3 sum;
    // The modulo pairs the eighth direction with the first and closes the ring.
    for (int k = 0; k < 8; ++k)
        sum += math::Cross(e[k], e[(k + 1) % 8]);
    return math::Normalized(sum);
}

void HeightMap::GetRange(float& minHeight, float& maxHeight) const {
    // The outputs stay untouched for an empty map, so the caller must have set them beforehand.
    if (Empty()) return;
    // Border samples take part in the search too.
    const auto [low, high] = std::minmax_element(heights_.begin(), heights_.end());
    minHeight = Decode(*low);
    // With the highest sample at 12 and the sea at 20, the result is 25.
    maxHeight = std::max(Decode(*high), parameters_.SeaLevel()) + 5.0f;
}

// The callers put this in their loop condition: it sets i and j before each pass, and an unknown
// side ends the loop before anything is read or written.
bool HeightMap::EdgeSample(int edgeSide, int k, int& i, int& j) const {
    const int m = inner_ - 1;
    switch (edgeSide) {
        case 0:
            i = k, j = m;
            return true;
        case 1:
            i = m, j = k;
            return true;
        case 2:
            i = k, j = 0;
            return true;
        case 3:
            i = 0, j = k;
            return true;
        default:
            return false;
    }
}

void HeightMap::GetEdgeHeights(int edgeSide, std::vector<float>& heights) const {
    int i = 0, j = 0;
    for (int k = 0; k < inner_ && EdgeSample(edgeSide, k, i, j); ++k)
        heights.push_back(GetHeight(i, j));
}

void HeightMap::SetEdgeHeights(int edgeSide, const std::vector<float>& heights) {
    int i = 0, j = 0;
    const int count = std::min(inner_, static_cast<int>(heights.size()));
    // Going through SetHeight keeps the water flags in step; border samples and variance are left
    // as they are.
    for (int k = 0; k < count && EdgeSample(edgeSide, k, i, j); ++k)
        SetHeight(i, j, heights[k]);
}

void HeightMap::CopyEdge(int edgeSide, const HeightMap& other, int otherSide) {
    // A code stands for the same height only if both ranges are equal; otherwise the heights
    // travel as floats and are coded again over this map's range.
    if (other.parameters_.MinHeight() != parameters_.MinHeight() ||
        other.parameters_.MaxHeight() != parameters_.MaxHeight()) {
        std::vector<float> heights;
        other.GetEdgeHeights(otherSide, heights);
        SetEdgeHeights(edgeSide, heights);
        return;
    }
    // The flags are recomputed against this map's own sea level, since only the height ranges were
    // compared.
    const std::uint16_t sea = parameters_.SeaLevelCode();
    int i = 0, j = 0, oi = 0, oj = 0;
    for (int k = 0; k < std::min(inner_, other.inner_) && EdgeSample(edgeSide, k, i, j) &&
                    other.EdgeSample(otherSide, k, oi, oj);
         ++k) {
        const std::uint32_t at = Index(i, j);
        heights_[at] = other.heights_[other.Index(oi, oj)];
        water_.waterMap[at] = sea >= heights_[at] ? 1 : 0;
    }
}

void HeightMap::Resample(const MapInfo& newParameters) {
    if (Empty()) return;
    // Taken before Resize, which replaces the sides and parameters and zeroes the heights that the
    // interpolation still has to read.
    const HeightMap old = *this;
    const int first = -old.border_;
    const int last = old.inner_ - 1 + old.border_;
    const float oldStep = old.parameters_.ReliefStep();
    // Old cell and fraction of a new sample's place; the old grid's last sample stands for
    // everything beyond it.
    const auto locate = [&](float position, int& cell, float& fraction) {
        const float at = position * oldStep;
        // Floor rather than truncation keeps the fraction in 0 .. 1 on the negative side: -0.25
        // gives cell -1 and fraction 0.75.
        const float low = std::floor(at);
        if (!(low >= static_cast<float>(first))) {
            cell = first;
            fraction = 0.0f;
        } else if (low >= static_cast<float>(last)) {
            // With 33 inner samples and a border of 1, last is 33, so a place at 40.25 takes
            // sample 33 with fraction 0.
            cell = last;
            fraction = 0.0f;
        } else {
            cell = static_cast<int>(low);
            fraction = at - low;
        }
    };

    Resize(newParameters);
    const float step = newParameters.ReliefDetail();
    for (int j = -border_; j < inner_ + border_; ++j) {
        int cz = 0;
        float fz = 0.0f;
        locate(static_cast<float>(j) * step, cz, fz);
        // Keeps the second row inside the old grid when cz is already the last one; the fraction
        // is 0 there, so reading the same row twice changes nothing.
        const int cz1 = std::min(cz + 1, last);
        for (int i = -border_; i < inner_ + border_; ++i) {
            int cx = 0;
            float fx = 0.0f;
            locate(static_cast<float>(i) * step, cx, fx);
            const int cx1 = std::min(cx + 1, last);
            // Interpolates along x in row cz, then in row cz1, and blends the two by fz. Heights
            // 10 and 20 at fx 0.5 give 15; if the other row gives 25, fz 0.2 yields 17.
            const float near =
                old.GetHeight(cx, cz) + (old.GetHeight(cx1, cz) - old.GetHeight(cx, cz)) * fx;
            const float far =
                old.GetHeight(cx, cz1) + (old.GetHeight(cx1, cz1) - old.GetHeight(cx, cz1)) * fx;
            heights_[Index(i, j)] = Quantise(near + (far - near) * fz, parameters_);
        }
    }
    // The loop writes codes directly, without SetHeight, so the flags are brought up to date here
    // in one pass.
    UpdateWaterMap();
    ClearVariance();
}

template <class Archive>
void HeightMap::WaterVariance::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    ar& make_nvp("WaterMap", waterMap);
    ar& make_nvp("WaterSplitInfo", waterSplitInfo);
}

// The parameters are not written, only the arrays; load has to read the same names in the same
// order.
template <class Archive>
void HeightMap::save(Archive& ar, const unsigned int) const {
    using boost::serialization::make_nvp;
    ar << make_nvp("Data", heights_);
    ar << make_nvp("Water", water_);
    ar << make_nvp("ReliefVariance", reliefVariance_);
}

template <class Archive>
void HeightMap::load(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // Read into locals first, so that a failed read or a size mismatch throws before any member
    // has changed.
    common::SimpleArray<unsigned short> heights;
    WaterVariance water;
    common::SimpleArray<unsigned char> variance;
    ar >> make_nvp("Data", heights);
    ar >> make_nvp("Water", water);
    ar >> make_nvp("ReliefVariance", variance);

    // The current map parameters must be in place before loading, as they give both the expected
    // sizes and the meaning of the codes.
    const MapInfo& parameters = MapInfo::Instance();
    const std::int64_t side = parameters.ReliefVertsPerSide();
    const std::int64_t inner = side - 2 * parameters.ReliefBorder();
    // The 64-bit product cannot wrap into a false match, and n > 0 refuses empty arrays when the
    // side is zero.
    const auto matches = [](std::uint32_t size, std::int64_t n) { return n > 0 && size == n * n; };
    if (!matches(heights.Size(), side) || !matches(water.waterMap.Size(), side) ||
        !matches(water.waterSplitInfo.Size(), side) || !matches(variance.Size(), inner)) {
        throw COMMON_FAILURE(L"Height map of %u, %u, %u and %u samples does not fit patches of "
                             L"%d x %d samples") %
            heights.Size() % water.waterMap.Size() % water.waterSplitInfo.Size() % variance.Size() %
            side % side;
    }
    heights_.Swap(heights);
    water_.waterMap.Swap(water.waterMap);
    // Water flags are taken as stored, not recomputed from the heights.
    water_.waterSplitInfo.Swap(water.waterSplitInfo);
    reliefVariance_.Swap(variance);
    AdoptParameters(parameters);
}

} // namespace map

// The serialization templates are defined in this source rather than in the header, so other
// sources depend on the instantiations made here.
HV3_INSTANTIATE_SERIALIZE(map::HeightMap::WaterVariance)
HV3_INSTANTIATE_SAVE_LOAD(map::HeightMap)
