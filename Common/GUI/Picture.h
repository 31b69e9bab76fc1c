#pragma once
#include <vector>

#include "Common/BaseComponents/Math/Vector.h"
#include "Common/Engine/Texture.h"
#include "Common/GUI/Window.h"

namespace gui {

// A static image: the window texture, without the debug frame. Presses do not activate it.
class Picture : public Window {
public:
    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void OnMouseDown(const Message&) override {}
    void OnContextMenu(const Message&) override {}
    // Texture coordinates from a pixel rectangle, leaving the border's coordinates alone.
    void SetTextureCoords(const Rect& pixels);

    static const ClassInfo kClassInfo;
};

// An image made of textured parts, each at its own rectangle; its hit mask comes from the
// parts' alpha.
class CompositePicture : public Window {
public:
    struct Part {
        render::TexturePtr Texture;
        // Pixels, relative to the picture's screen origin.
        gui::Rect Rect;
        math::vec2 UV0;
        math::vec2 UV1;
    };

    const ClassInfo* GetClassInfo() const override;
    void Draw(float depthScale) override;
    void CopyProperties(Window* source) override;
    // Rebuilds the hit mask from the parts.
    void UpdateTexture() override;
    void OnMouseDown(const Message&) override {}
    void OnContextMenu(const Message&) override {}

    // Appends the part and rebuilds the mask.
    void AddPart(const Part& part);
    const std::vector<Part>& GetParts() const { return parts_; }

    static const ClassInfo kClassInfo;

private:
    std::vector<Part> parts_;
};

} // namespace gui
