/*
 * Reads a Boost XML archive into a tree of generic nodes and then saves or loads that tree through
 * Boost.Serialization, in XML or binary form, without the classes that produced it. FromXml builds
 * the tree with XmlParser; Write and Read then walk the same nodes in the same order. Reading
 * fills values into an existing tree and does not discover its structure, so the shape has to
 * match the data. A root stored through a pointer takes a detour through stock_shape::Root, which
 * borrows the tree.
 */
#include "StockShape.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/export.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

namespace benchmarks {

// One item: a number, a text, or the items nested in it.
struct StockShape::Node {
    enum class Kind { Integer, Real, Text, Record };

    std::string name;
    Kind kind = Kind::Record;
    std::int32_t integer = 0;
    float real = 0;
    std::string text;
    std::vector<Node> items;
    // The root only: stored through a pointer (our root element names its class) or in place.
    bool pointer = false;

    // One template serves both directions: the archive's & operator writes the values when saving
    // and overwrites them when loading. The names, kinds and number of items are not stored as
    // data, so they must be right before a load.
    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        for (Node& item : items) {
            const char* itemName = item.name.c_str();
            switch (item.kind) {
                case Kind::Integer:
                    ar& boost::serialization::make_nvp(itemName, item.integer);
                    break;
                case Kind::Real:
                    ar& boost::serialization::make_nvp(itemName, item.real);
                    break;
                case Kind::Text:
                    ar& boost::serialization::make_nvp(itemName, item.text);
                    break;
                case Kind::Record:
                    // The archive treats the nested node as an object of its own and calls this
                    // serialize again for its items.
                    ar& boost::serialization::make_nvp(itemName, item);
                    break;
            }
        }
    }

    // Counts the node itself too: a root with two leaves gives 3.
    std::size_t Count() const {
        std::size_t count = 1;
        for (const Node& item : items)
            count += item.Count();
        return count;
    }
};

} // namespace benchmarks

namespace benchmarks::stock_shape {

// The tree a root made by the library reads into: the shape must be known before reading.
StockShape::Node*& ReadTarget() {
    static StockShape::Node* target = nullptr;
    return target;
}

// The root, stored through a pointer as our files store theirs.
struct Root {
    // The virtual destructor makes the class polymorphic, which is what lets the library store a
    // class name with the pointer and look the class up by it.
    virtual ~Root() = default;
    // Taken when the object is constructed, because the library creates it with the default
    // constructor and offers no place to pass the tree. The node is borrowed, not owned.
    StockShape::Node* node = ReadTarget();

    template <class Archive>
    void serialize(Archive& ar, const unsigned int) {
        // Calling serialize directly puts the items straight under the root; passing the node to
        // the archive would add another nested object.
        node->serialize(ar, 0);
    }
};

} // namespace benchmarks::stock_shape

// Registers the class under its name, so that loading can find and construct it from the archive's
// text.
BOOST_CLASS_EXPORT(benchmarks::stock_shape::Root)

namespace benchmarks {

namespace {

using Node = StockShape::Node;

class XmlParser {
public:
    explicit XmlParser(const std::string& text) : text_(text) {}

    // The root element's children, after the declaration, the document type and the archive's
    // own element.
    Node ParseArchive() {
        SkipPast("<boost_serialization");
        SkipPast(">");
        Node root;
        SkipSpace();
        // The opening tag is inspected before ParseElement moves past it, as the parser keeps
        // element names but drops attributes.
        const std::size_t tagEnd = text_.find('>', at_);
        root.pointer = text_.substr(at_, tagEnd - at_).find("class_name=") != std::string::npos;
        Node archiveRoot = ParseElement();
        root.items = std::move(archiveRoot.items);
        root.name = archiveRoot.name;
        return root;
    }

private:
    [[noreturn]] void Fail(const char* what) const {
        throw std::runtime_error(std::string("not an XML archive: ") + what);
    }

    void SkipPast(const char* token) {
        const std::size_t found = text_.find(token, at_);
        if (found == std::string::npos) Fail(token);
        at_ = found + std::char_traits<char>::length(token);
    }

    void SkipSpace() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
    }

    // Expects at_ at an element or the space before it, and leaves it just after the closing tag.
    // Nested elements are read by recursion, so the depth of the text is the depth of the calls.
    Node ParseElement() {
        SkipSpace();
        if (at_ >= text_.size() || text_[at_] != '<') Fail("an element");
        const std::size_t nameStart = ++at_;
        while (at_ < text_.size() && text_[at_] != '>' && text_[at_] != '/' &&
               !std::isspace(static_cast<unsigned char>(text_[at_])))
            ++at_;
        Node node;
        node.name = text_.substr(nameStart, at_ - nameStart);
        const std::size_t tagEnd = text_.find('>', at_);
        if (tagEnd == std::string::npos) Fail("an element's end");
        // A tag such as <name/> has no content and becomes an empty text.
        const bool empty = text_[tagEnd - 1] == '/';
        at_ = tagEnd + 1;
        if (empty) return Leaf(std::move(node), std::string());
        // Remembered before the space is skipped, so that a text value keeps its leading blanks.
        const std::size_t contentStart = at_;
        SkipSpace();
        // Content that starts with anything but a child element is a value, and so is nothing at
        // all between the tags. Only an element with at least one child becomes a record.
        if (text_.compare(at_, 2, "</") == 0 || (at_ < text_.size() && text_[at_] != '<')) {
            // A value: the text up to the closing tag.
            const std::size_t close = text_.find("</", contentStart);
            if (close == std::string::npos) Fail("a closing tag");
            std::string value = text_.substr(contentStart, close - contentStart);
            at_ = close;
            SkipPast(">");
            return Leaf(std::move(node), value);
        }
        while (true) {
            SkipSpace();
            if (text_.compare(at_, 2, "</") == 0) {
                SkipPast(">");
                return node;
            }
            node.items.push_back(ParseElement());
        }
    }

    static Node Leaf(Node node, const std::string& value) {
        char* end = nullptr;
        const long integer = std::strtol(value.c_str(), &end, 10);
        // A number counts only if the conversion used up the whole value. The check for empty is
        // needed because strtol then stops at the terminator at once and would pass. Integers are
        // tried first, since strtof accepts them as well: "12" becomes an integer, "0.5" a real
        // and "12 mm" a text.
        if (!value.empty() && *end == '\0') {
            node.kind = Node::Kind::Integer;
            node.integer = static_cast<std::int32_t>(integer);
            return node;
        }
        const float real = std::strtof(value.c_str(), &end);
        if (!value.empty() && *end == '\0') {
            node.kind = Node::Kind::Real;
            node.real = real;
            return node;
        }
        node.kind = Node::Kind::Text;
        node.text = value;
        return node;
    }

    // Held by reference: the text must outlive the parser.
    const std::string& text_;
    std::size_t at_ = 0;
};

} // namespace

// Throws std::runtime_error when the text does not have the expected structure.
StockShape StockShape::FromXml(const std::string& xml) {
    StockShape shape;
    *shape.root_ = XmlParser(xml).ParseArchive();
    return shape;
}

StockShape::StockShape() : root_(std::make_unique<Node>()) {}
// Defined here, where Node is a complete type, as destroying the owned root requires it.
StockShape::~StockShape() = default;
StockShape::StockShape(const StockShape& other) : root_(std::make_unique<Node>(*other.root_)) {}
// The copy is finished before the old tree is released, so assigning a shape to itself works and a
// failed copy leaves the target unchanged.
StockShape& StockShape::operator=(const StockShape& other) {
    root_ = std::make_unique<Node>(*other.root_);
    return *this;
}
// A shape that was moved from has no tree: assign to it or destroy it, but do not read, write,
// count or copy it.
StockShape::StockShape(StockShape&&) noexcept = default;
StockShape& StockShape::operator=(StockShape&&) noexcept = default;

namespace {

template <class Archive>
void SaveRoot(Archive& ar, const Node& node) {
    if (!node.pointer) {
        ar << boost::serialization::make_nvp(node.name.c_str(), node);
        return;
    }
    stock_shape::Root root;
    // serialize takes a non-const node because it also loads; saving only reads through the
    // pointer.
    root.node = const_cast<Node*>(&node);
    const stock_shape::Root* pointer = &root;
    ar << boost::serialization::make_nvp(node.name.c_str(), pointer);
}

template <class Archive>
void LoadRoot(Archive& ar, Node& node) {
    if (!node.pointer) {
        ar >> boost::serialization::make_nvp(node.name.c_str(), node);
        return;
    }
    // The library makes the root; its items are read into this shape's.
    stock_shape::ReadTarget() = &node;
    stock_shape::Root* pointer = nullptr;
    ar >> boost::serialization::make_nvp(node.name.c_str(), pointer);
    // Frees the wrapper the library allocated. The node it pointed to still belongs to the shape.
    std::unique_ptr<stock_shape::Root> read(pointer);
    stock_shape::ReadTarget() = nullptr;
}

} // namespace

void StockShape::Write(Form form, std::ostream& out) const {
    if (form == Form::Binary) {
        boost::archive::binary_oarchive archive(out);
        SaveRoot(archive, *root_);
    } else {
        // The XML archive writes its closing tag in its destructor, so the output is complete only
        // once this block has ended.
        boost::archive::xml_oarchive archive(out);
        SaveRoot(archive, *root_);
    }
}

std::string StockShape::Write(Form form) const {
    std::ostringstream out;
    Write(form, out);
    return out.str();
}

// The form must be the one the data was written in. Items are overwritten one after another, so an
// exception from the archive can leave the shape partly updated.
void StockShape::Read(Form form, std::istream& in) {
    if (form == Form::Binary) {
        boost::archive::binary_iarchive archive(in);
        LoadRoot(archive, *root_);
    } else {
        boost::archive::xml_iarchive archive(in);
        LoadRoot(archive, *root_);
    }
}

void StockShape::Read(Form form, const std::string& bytes) {
    std::istringstream in(bytes);
    Read(form, in);
}

std::size_t StockShape::ItemCount() const {
    return root_->Count();
}

} // namespace benchmarks
