// Watches the XML a lobby server sends before the parser sees it: how deep
// elements nest and how many bytes one stanza (a child of the stream) takes.
// The parser of the XMPP library keeps a whole stanza in memory and slows
// down sharply with the depth, so a server that goes past either limit is
// cut off instead. A new <stream:stream> (after STARTTLS or login) starts
// afresh. Malformed XML is left to the parser.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lobby {

class XmlGuard {
public:
    XmlGuard(std::size_t maxStanzaBytes, int maxDepth) : maxStanzaBytes_(maxStanzaBytes), maxDepth_(maxDepth) {}

    // Takes the next piece of the stream; false once a limit is passed (and
    // from then on).
    bool Feed(std::string_view data);
    bool Failed() const { return failed_; }

private:
    enum class State { Text, Open, Name, Tag, TagQuote, Special, Comment, CData, Instruction };
    void EndTag();

    std::size_t maxStanzaBytes_;
    int maxDepth_;
    State state_ = State::Text;
    int depth_ = 0;             // open elements, the stream element included
    std::size_t stanzaBytes_ = 0;  // bytes of the stanza being read
    bool closing_ = false;      // the tag being read is an end tag
    char quote_ = 0;
    char last_ = 0;             // last significant character inside the tag
    std::string name_;          // the tag's name, as far as needed
    std::string special_;       // start of a "<!" construct
    int endMatch_ = 0;          // characters of "-->", "]]>" or "?>" seen
    bool failed_ = false;
};

}  // namespace lobby
