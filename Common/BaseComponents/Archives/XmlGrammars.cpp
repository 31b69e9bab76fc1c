#include "Common/BaseComponents/Archives/XmlGrammars.h"

#include <vector>

#include <boost/archive/impl/basic_xml_grammar.hpp>

namespace poly::detail {

namespace {

// More idle grammars than archives a thread nests are never asked for again.
constexpr std::size_t KeptXmlGrammars = 4;

// Set when the thread's idle grammars are gone (the thread ends): later archives make and free
// their own.
thread_local bool idleXmlGrammarsGone = false;

struct IdleXmlGrammars {
    std::vector<std::unique_ptr<boost::archive::xml_grammar>> grammars;
    ~IdleXmlGrammars() { idleXmlGrammarsGone = true; }
};

IdleXmlGrammars& ThreadIdleXmlGrammars() {
    thread_local IdleXmlGrammars idle;
    return idle;
}

// The values a new grammar starts with (its ids are left unset by the library; zero here).
void ResetParsedValues(boost::archive::xml_grammar& grammar) {
    auto& values = grammar.rv;
    values.object_name.clear();
    values.contents.clear();
    values.class_name.clear();
    values.class_id = 0;
    values.object_id = 0;
    values.version = 0;
    values.tracking_level = false;
}

} // namespace

void XmlGrammarReturn::operator()(boost::archive::xml_grammar* grammar) const {
    std::unique_ptr<boost::archive::xml_grammar> owned(grammar);
    if (idleXmlGrammarsGone) return;
    IdleXmlGrammars& idle = ThreadIdleXmlGrammars();
    if (idle.grammars.size() < KeptXmlGrammars) idle.grammars.push_back(std::move(owned));
}

XmlGrammarHandle TakeXmlGrammar() {
    if (!idleXmlGrammarsGone) {
        IdleXmlGrammars& idle = ThreadIdleXmlGrammars();
        if (!idle.grammars.empty()) {
            XmlGrammarHandle grammar(idle.grammars.back().release());
            idle.grammars.pop_back();
            ResetParsedValues(*grammar);
            return grammar;
        }
    }
    return XmlGrammarHandle(new boost::archive::xml_grammar());
}

} // namespace poly::detail
