#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Localized texts by numeric id for the whole process. Objects, the map and the GUI look their
// texts up here and fall back to their own text when it has none. Nothing in the console tool
// fills the table, so there every lookup gives an empty text.
class StringTable {
public:
    struct Entry {
        std::int32_t Id;
        std::wstring Text;
    };

    // Created on first use, destroyed at exit; "Dead Reference Detected" when used afterwards.
    static StringTable& Instance();

    StringTable();
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // The text of the id, or an empty text when the table has none.
    const std::wstring& GetString(std::int32_t id) const;

    // Replaces the table's contents. Entries may come in any order; where an id repeats, the
    // first entry given for it is the one found.
    void SetEntries(std::vector<Entry> entries);

private:
    std::vector<Entry> entries_; // sorted by id
};
