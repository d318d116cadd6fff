/*
 * Follows the XML with a byte-by-byte state machine whose state survives between Feed() calls, so
 * a tag or comment split across two pieces goes on where it stopped. Feed() moves through tag
 * openings, names, attributes, quoted values, comments, CDATA sections and processing
 * instructions, and EndTag() adjusts the element depth whenever a tag closes. The stanza byte
 * count starts again each time the scanner is back in text at stream level. The first time the
 * depth or the stanza size passes its limit, failed_ is latched for good.
 */
#include "net/lobby/xml_guard.h"

#include <algorithm>

namespace lobby {
namespace {

// Matches the bare name or any prefixed form such as "stream:stream"; the size check above 7
// rejects ":stream" with an empty prefix.
bool IsStreamName(const std::string& name)
{
    return name == "stream" || (name.size() > 7 && name.compare(name.size() - 7, 7, ":stream") == 0);
}

// Names longer than this are cut when stored, which is enough to compare against stream element
// names.
constexpr std::size_t kNameKept = 32;

}  // namespace

// A start tag whose last significant character was '/' closes itself and leaves the depth alone,
// and an end tag never takes the depth below 0. A stream start sets the depth to 0 before counting
// itself, so a new stream after STARTTLS sits at depth 1 whatever the old one left open.
void XmlGuard::EndTag()
{
    state_ = State::Text;
    if (closing_) {
        if (depth_ > 0)
            --depth_;
    } else if (last_ != '/') {
        if (IsStreamName(name_))
            depth_ = 0;  // a (new) stream starts
        ++depth_;
    }
}

bool XmlGuard::Feed(std::string_view data)
{
    if (failed_)
        return false;
    for (const char c : data) {
        // Every byte counts toward the stanza, markup, comments and text alike.
        ++stanzaBytes_;
        switch (state_) {
        case State::Text:
            if (c == '<')
                state_ = State::Open;
            break;
        case State::Open:
            closing_ = false;
            last_ = 0;
            name_.clear();
            if (c == '/') {
                closing_ = true;
                state_ = State::Name;
            } else if (c == '?') {
                endMatch_ = 0;
                state_ = State::Instruction;
            } else if (c == '!') {
                special_.clear();
                state_ = State::Special;
            } else {
                name_ += c;
                state_ = State::Name;
            }
            break;
        // White space or '/' ends the name; a '/' right after it, as in "<br/>", marks the tag as
        // closing itself.
        case State::Name:
            if (c == '>') {
                EndTag();
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                state_ = State::Tag;
            } else if (c == '/') {
                last_ = '/';
                state_ = State::Tag;
            } else if (name_.size() < kNameKept) {
                name_ += c;
            }
            break;
        case State::Tag:
            // Characters inside a quoted value never change last_ or end the tag, so a '>' in an
            // attribute value is not taken for the tag's end.
            if (c == '"' || c == '\'') {
                quote_ = c;
                last_ = c;
                state_ = State::TagQuote;
            } else if (c == '>') {
                EndTag();
            } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                last_ = c;
            }
            break;
        case State::TagQuote:
            if (c == quote_)
                state_ = State::Tag;
            break;
        case State::Special:
            // special_ collects the characters after "<!" until they decide the kind: "--" starts
            // a comment, "[CDATA[" a CDATA section, and an earlier '>' ends a declaration.
            special_ += c;
            if (special_ == "--") {
                endMatch_ = 0;
                state_ = State::Comment;
            } else if (special_ == "[CDATA[") {
                endMatch_ = 0;
                state_ = State::CData;
            } else if (c == '>') {
                state_ = State::Text;  // a declaration; XMPP has none
            } else if (special_.size() >= 7 && special_ != "[CDATA[") {
                state_ = State::Tag;  // not ours to judge: the parser refuses it
            }
            break;
        case State::Comment:
            // endMatch_ counts trailing '-' up to 2 and resets on any other character, so "--->"
            // also ends the comment.
            endMatch_ = c == '-' ? std::min(endMatch_ + 1, 2) : (c == '>' && endMatch_ == 2 ? 3 : 0);
            if (endMatch_ == 3)
                state_ = State::Text;
            break;
        case State::CData:
            endMatch_ = c == ']' ? std::min(endMatch_ + 1, 2) : (c == '>' && endMatch_ == 2 ? 3 : 0);
            if (endMatch_ == 3)
                state_ = State::Text;
            break;
        case State::Instruction:
            // The '>' test runs before endMatch_ is updated, so it sees whether the previous
            // character was '?', as in "?>".
            if (c == '>' && endMatch_ == 1)
                state_ = State::Text;
            endMatch_ = c == '?' ? 1 : 0;
            break;
        }
        // Between stanzas (white space at the stream's level) nothing is kept.
        if (state_ == State::Text && depth_ <= 1)
            stanzaBytes_ = 0;
        // Depth is checked after each byte: with a limit of 10, the eleventh open element fails as
        // its tag closes, and the rest of this piece is not scanned.
        if (depth_ > maxDepth_ || stanzaBytes_ > maxStanzaBytes_) {
            failed_ = true;
            return false;
        }
    }
    return true;
}

}  // namespace lobby
