#pragma once
// A binary objects file (root item "Objects") whose triggers form one chain of orders: trigger
// i keeps a BoardCommand (id 21) aimed at trigger i + 1, the last one keeps no order. The
// library writes an order's target where it first appears, so the first trigger holds the
// whole chain, each trigger one level inside the order of the one before; the list then
// refers to the others. Laid out from the records of tests/data/mission/objects-two-triggers.hex
// and tests/data/objects/binary/orders-shared-target.hex: trigger i is "C<i>", id i + 1, of
// player 2, desc "Triggers/mark.dsc", upright at (1, 2, 3), epoch 7.
#include <cstdint>
#include <cstring>
#include <string>

namespace testing_support {

class OrderChainFile {
public:
    static std::string Make(int triggers) {
        OrderChainFile file;
        file.Header();
        file.U16(0); // ObjectContainer (class 0): tracking level 0, version 0
        file.U32(static_cast<std::uint32_t>(triggers)); // "Count"
        // Each trigger's record up to its order's target, which is the next trigger; then the
        // ends of the records, innermost first (written without recursion: a chain may be as
        // long as the stack is deep).
        for (int i = 0; i < triggers; ++i)
            file.TriggerStart(i, triggers);
        for (int i = triggers - 1; i >= 0; --i)
            file.TriggerEnd(i, triggers);
        // The list's other items: the triggers written inside the chain, by reference.
        for (int i = 1; i < triggers; ++i) {
            file.U16(1); // class id 1 (Trigger)
            file.U32(ObjectId(i));
        }
        return file.bytes_;
    }

private:
    // Each trigger takes four tracked objects: itself, its save record, the record's base part
    // and its order, in the order the library meets them.
    static std::uint32_t ObjectId(int trigger) { return static_cast<std::uint32_t>(4 * trigger); }

    void Header() {
        U32(22);
        bytes_ += "serialization::archive";
        bytes_ += std::string("\x04\x04\x04\x04\x08", 5);
        U32(1);
    }

    // Trigger i through a GameObject pointer, up to where its order's target comes.
    void TriggerStart(int i, int count) {
        const bool first = i == 0;
        const bool last = i + 1 == count;
        U16(1); // class id 1
        if (first) Class("Trigger");
        U32(ObjectId(i));
        if (first) {
            U16(0); // "Leaf": GameObjectLeaf (class 2)
            U16(0); // "_Base": GameObject (class 3)
        }
        WideString(L"C" + std::to_wstring(i));  // "Name"
        WideString(L"Triggers/mark.dsc");       // "DescName"
        U32(static_cast<std::uint32_t>(i + 1)); // "Id"
        U32(2);                                 // "PlayerId"
        // "SaveState": TriggerSave (class 5; GameObjectSaveState, the pointer's own type, is 4).
        U16(5);
        if (first) Class("TriggerSave");
        U32(ObjectId(i) + 1);
        if (first) U16(1); // "GameObjectSave": GameObjectSaveState (class 4), tracked
        U32(ObjectId(i) + 2);
        // "Flags": fixed placement and shown while fogged, and the orders but on the last.
        U32(last ? 0x401 : 0x601);
        if (!last) {
            // "MicroAICommands": none; the vector of counted orders is class 6.
            if (first) U16(0);
            U32(0);
            U32(0);
            // "StateCommands": the one order.
            U32(1);
            U32(0);
            if (first) U16(0); // intrusive_ptr<GameObjectCommand> (class 7)
            U16(8);            // BoardCommand (class 8)
            if (first) Class("BoardCommand");
            U32(ObjectId(i) + 3);
            if (first) {
                U16(0); // "MicroAIBaseCommand" (class 9)
                U16(0); // "GameObjectCommand" (class 10)
            }
            U32(0);            // "CommandState"
            U32(0);            // "OrderType"
            U32(21);           // "CmdId"
            if (first) U16(0); // "Object": intrusive_ptr<GameObject> (class 11)
        }
    }

    // The rest of trigger i's record, after its order's target.
    void TriggerEnd(int i, int count) {
        const bool last = i + 1 == count;
        Float(100.0f); // "Health"
        Float(0.0f);   // "Fuel"
        Float(0.0f);   // "Ammo"
        U32(1);        // "AvailableOrders"
        U32(1);        // "EnabledOrders"
        // "State": the innermost trigger's record comes first, so its classes are new there.
        if (last) {
            U16(0); // TriggerState (class 12)
            U16(0); // "GameObjectState" (class 13)
            U16(0); // "Transformation" (class 14)
        }
        for (const float value :
             {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 2.0f, 3.0f})
            Float(value);
        U32(7); // "Epoch"
    }

    // A new class of a pointer: its export key, then tracked and version 0.
    void Class(const std::string& key) {
        U32(static_cast<std::uint32_t>(key.size()));
        bytes_ += key;
        U16(1);
    }

    void U16(std::uint16_t value) {
        bytes_ += static_cast<char>(value & 0xFF);
        bytes_ += static_cast<char>(value >> 8);
    }
    void U32(std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void Float(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        U32(bits);
    }
    void WideString(const std::wstring& text) {
        U32(static_cast<std::uint32_t>(text.size()));
        for (const wchar_t c : text)
            U16(static_cast<std::uint16_t>(c));
    }

    std::string bytes_;
};

} // namespace testing_support
