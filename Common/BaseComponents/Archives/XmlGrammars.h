#pragma once
#include <memory>

namespace boost::archive {
template <class CharType>
class basic_xml_grammar;
typedef basic_xml_grammar<char> xml_grammar;
} // namespace boost::archive

namespace poly::detail {

// Gives a grammar back to its thread's idle ones.
struct XmlGrammarReturn {
    void operator()(boost::archive::xml_grammar* grammar) const;
};

using XmlGrammarHandle = std::unique_ptr<boost::archive::xml_grammar, XmlGrammarReturn>;

// The library's XML grammar for one archive's life, as freshly made: one an earlier archive of
// this thread gave back, or a new one. Making one builds a few dozen rules and character sets,
// more than reading a small desc costs; a grammar keeps no state but the values of its last
// parse, which are reset here. Archives open at once (one read while another reads) each hold
// their own.
XmlGrammarHandle TakeXmlGrammar();

} // namespace poly::detail
