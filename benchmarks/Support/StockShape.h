#pragma once
// A baseline for the benchmarks of our files: a tree of items with the shape of one of our XML
// archives (the same element names, nesting and values; numbers as numbers, other texts as
// strings), written and read by the serialization library's own archives (Debian's stock
// boost, its current library version and native widths). Its root is a tracked polymorphic
// pointer where ours is one (a desc's), else a record in place.
#include <iosfwd>
#include <memory>
#include <string>

namespace benchmarks {

class StockShape {
public:
    // The items below the archive's root element of an XML archive file as we write it.
    // Throws std::runtime_error for text that is not such a file.
    static StockShape FromXml(const std::string& xml);

    StockShape();
    ~StockShape();
    StockShape(const StockShape& other);
    StockShape& operator=(const StockShape& other);
    StockShape(StockShape&&) noexcept;
    StockShape& operator=(StockShape&&) noexcept;

    enum class Form { Binary, Xml };
    void Write(Form form, std::ostream& out) const;
    std::string Write(Form form) const;
    // Reads a file this shape wrote into this shape's items; the library's exception when the
    // file does not fit.
    void Read(Form form, std::istream& in);
    void Read(Form form, const std::string& bytes);

    // Items of the tree, inner ones included.
    std::size_t ItemCount() const;

    struct Node;

private:
    std::unique_ptr<Node> root_;
};

} // namespace benchmarks
