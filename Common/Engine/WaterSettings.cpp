/*
 * Supplies the default look of the sea and compares and archives such records.
 */
#include "Common/Engine/WaterSettings.h"

#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include "Common/BaseComponents/Archives/SerializeInstantiation.h"

namespace render {

const wchar_t* const WaterSettings::kTextureFolder = L"WaterTextures/";

WaterSettings::WaterSettings()
    : LowDetailBump(std::wstring(kTextureFolder) + L"wasser.dds"),
      Gradient(std::wstring(kTextureFolder) + L"WaterDepthColor3.tga"),
      Bump(std::wstring(kTextureFolder) + L"waterbump8.bmp"),
      Reflection(std::wstring(kTextureFolder) + L"oceanY.dds"),
      BumpSpeeds(0.03f, -0.01f, -0.025f, -0.005f), BumpScales(0.01f, 0.01f) {}

// Also compares the two members that are not archived, so a saved and reloaded record can differ
// from its original if either had been changed from its default.
bool WaterSettings::operator==(const WaterSettings& o) const {
    return LowDetailBump == o.LowDetailBump && Gradient == o.Gradient && Bump == o.Bump &&
           Reflection == o.Reflection && BumpSpeeds == o.BumpSpeeds && Unused == o.Unused &&
           BumpScales == o.BumpScales;
}

template <class Archive>
void WaterSettings::serialize(Archive& ar, const unsigned int) {
    using boost::serialization::make_nvp;
    // One function both reads and writes, so this order is the stored layout; moving a line breaks
    // existing data in archives that read by position.
    ar& make_nvp("Gradient", Gradient);
    ar& make_nvp("Bump", Bump);
    ar& make_nvp("Reflection", Reflection);
    ar& make_nvp("BumpSpeeds", BumpSpeeds);
    ar& make_nvp("BumpScales", BumpScales);
}

} // namespace render

HV3_INSTANTIATE_SERIALIZE(render::WaterSettings)
