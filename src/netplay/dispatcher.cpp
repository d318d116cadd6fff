/*
 * Received bytes collect in one buffer, and complete frames, each ending at FrameEnd, are taken
 * off its front one at a time. Each frame is parsed, checked by the handler and applied, or
 * refused with a single warning, and AfterCommand follows in every case. Running_ keeps a nested
 * call from starting a second loop over the same buffer.
 */
#include "netplay/dispatcher.h"

bool TGameDispatcher::Append(const std::string& bytes)
{
    // An overflow drops everything already buffered as well, including any partial frame, not just
    // the new bytes.
    if (Buffer_.size() + bytes.size() > ReceiveBufferCap) {
        Buffer_.clear();
        return false;
    }
    Buffer_ += bytes;
    return true;
}

void TGameDispatcher::Dispatch()
{
    if (Running_)
        return;
    Running_ = true;
    try {
        for (;;) {
            if (!Handler_.MayDispatch())
                break;
            const std::size_t end = Buffer_.find(FrameEnd);
            if (end == std::string::npos)
                break;
            const std::string frame = Buffer_.substr(0, end + 1);
            Buffer_.erase(0, end + 1);
            DispatchOne(frame);
        }
    } catch (...) {
        Running_ = false;
        throw;
    }
    Running_ = false;
}

void TGameDispatcher::DispatchOne(const std::string& frame)
{
    TGameCommand command;
    std::string reason;
    if (!ParseGameCommand(frame, command, reason)) {
        Handler_.CommandRefused("Refused game command " + PrintableFrame(frame) + ": " + reason);
    } else if (command.Token == ntUnknown) {
        Handler_.CommandRefused("Unknown token: " + PrintableFrame(frame));
    } else if (!Handler_.CheckCommand(command, reason)) {
        Handler_.CommandRefused("Refused game command " + PrintableFrame(frame) + ": " + reason);
    } else {
        Handler_.ApplyCommand(command);
    }
    Handler_.AfterCommand(frame);
}
