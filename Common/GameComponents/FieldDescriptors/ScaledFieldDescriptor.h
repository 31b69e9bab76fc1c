#pragma once

#include "Common/GameComponents/FieldDescriptors/NumericFieldDescriptor.h"

#include <string>

namespace common {

// A float shown divided by a scale factor and stored multiplied by it (a fraction shown in
// percent has the scale 0.01).
class ScaledFieldDescriptor : public ConvertedFieldDescriptor<float> {
public:
    ScaledFieldDescriptor(float* data, std::wstring name, float scale, float step, float minimum,
                          float maximum);

    float GetScale() const { return scale_; }

protected:
    float ToDisplay(float stored) const override;
    float ToStored(float shown) const override;

private:
    float scale_;
};

} // namespace common
