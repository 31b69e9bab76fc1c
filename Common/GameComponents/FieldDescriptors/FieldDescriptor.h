#pragma once

#include <string>

namespace common {

// A node of the reflection tree through which a property editor shows and edits the
// fields of an object without knowing its class. A descriptor never owns the value it
// describes: it only remembers where it lives.
class FieldDescriptor {
public:
    // What GetValue/SetValue exchange for a descriptor of this kind. The GUI's kinds
    // (1000 and up) are shown as text only (StaticFieldDescriptor); an editor edits them in
    // its own way.
    enum Kind {
        Integer = 1,           // 32-bit int
        Real = 2,              // 32-bit float
        Text = 3,              // wide string
        File = 5,              // wide string naming a file
        Enumeration = 6,       // int, one of the descriptor's items
        Structure = 8,         // children only
        Array = 9,             // children only
        GuiRect = 1000,        // rectangle shown as left, top, width, height
        GuiRectFull = 1001,    // rectangle shown as left, top, right, bottom
        GuiColor = 1002,       // four float channels
        GuiColorWord = 1003,   // 0xAARRGGBB shown as red, green, blue
        GuiToolTip = 1004,     // string-table id
        GuiSize = 1005,        // width, height
        GuiMultiString = 1006, // text that may hold line breaks
    };

    FieldDescriptor(void* data, int kind, std::wstring name);
    FieldDescriptor(const FieldDescriptor&) = delete;
    FieldDescriptor& operator=(const FieldDescriptor&) = delete;
    virtual ~FieldDescriptor();

    // Rebinds the descriptor to a value that now lives at another address.
    virtual void SetData(void* data);
    // The address SetData rebinds: the described value. It is the data address except for a
    // descriptor whose data address is a value of its own (a text chosen from a list shows
    // the index it keeps), so a structure that moves can carry such a child along too.
    virtual void* GetDescribedData() const { return data_; }

    void* GetData() const { return data_; }
    int GetKind() const { return kind_; }
    const std::wstring& GetName() const { return name_; }

private:
    void* data_;
    const int kind_;
    const std::wstring name_;
};

} // namespace common
