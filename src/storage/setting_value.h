// A value passed to and returned by the settings store: an integer, a Boolean or a text.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

class TSettingValue {
public:
    enum class TKind { Integer, Boolean, Text };

    TSettingValue(std::int32_t v) : Kind_(TKind::Integer), Int_(v) {}
    TSettingValue(bool v) : Kind_(TKind::Boolean), Int_(v ? 1 : 0) {}
    TSettingValue(std::string v) : Kind_(TKind::Text), Text_(std::move(v)) {}
    TSettingValue(const char* v) : Kind_(TKind::Text), Text_(v ? v : "") {}

    TKind Kind() const { return Kind_; }
    bool IsInteger() const { return Kind_ == TKind::Integer; }
    bool IsBoolean() const { return Kind_ == TKind::Boolean; }
    bool IsText() const { return Kind_ == TKind::Text; }

    // The integer (a Boolean as 0 or 1); 0 for a text.
    std::int32_t Integer() const { return Int_; }
    // Non-zero reads true; false for a text.
    bool Boolean() const { return Kind_ != TKind::Text && Int_ != 0; }
    // The text; empty for a number.
    const std::string& Text() const { return Text_; }

    friend bool operator==(const TSettingValue& a, const TSettingValue& b)
    {
        return a.Kind_ == b.Kind_ && a.Int_ == b.Int_ && a.Text_ == b.Text_;
    }

private:
    TKind Kind_;
    std::int32_t Int_ = 0;
    std::string Text_;
};
