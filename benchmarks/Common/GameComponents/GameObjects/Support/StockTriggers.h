#pragma once
// The baseline of the object benchmarks: records of a trigger's shape written and read by the
// serialization library's own archives (Debian's stock boost, native widths and its current
// library version), as a mission's objects file holds triggers: "Count", then each "Object" a
// polymorphic pointer under its export key, holding the object's record (two wide strings,
// numbers, its save record through a second polymorphic pointer) and its state (a matrix of
// twelve floats and a number). Tracked and untracked items as ours are.
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include "ObjectLists.h"

namespace benchmarks {

// Records made or read, held until cleared.
class StockTriggers {
public:
    StockTriggers();
    ~StockTriggers();
    StockTriggers(StockTriggers&&) noexcept;
    StockTriggers& operator=(StockTriggers&&) noexcept;

    std::size_t Size() const;
    void Clear();

    struct Records;

private:
    std::unique_ptr<Records> records_;
    friend StockTriggers MakeStockTriggers(int count);
    friend void WriteStockTriggers(ArchiveForm form, const StockTriggers& triggers,
                                   std::ostream& out);
    friend StockTriggers ReadStockTriggers(ArchiveForm form, std::istream& in);
};

// Triggers of two players in turn, rows of a thousand, as the object benchmarks make theirs.
StockTriggers MakeStockTriggers(int count);
void WriteStockTriggers(ArchiveForm form, const StockTriggers& triggers, std::ostream& out);
std::string WriteStockTriggers(ArchiveForm form, const StockTriggers& triggers);
StockTriggers ReadStockTriggers(ArchiveForm form, std::istream& in);
StockTriggers ReadStockTriggers(ArchiveForm form, const std::string& bytes);

} // namespace benchmarks
