#pragma once
// The exception hierarchy every layer raises and catches. `Exception` carries
// the message text that the error box shows; `EAbort` is the silent kind.
// `EControlFlow` is the base of the exceptions that steer the game loops
// (reset to the title, leaving the main loop, ending a battle): every place
// that swallows ordinary failures must rethrow it.
#include <stdexcept>
#include <string>
#include <utility>

class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    std::string Message;
};

// Silent: the application's exception handler shows nothing for it.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

// Base of the control-flow exceptions; never shown, never swallowed.
class EControlFlow : public Exception {
public:
    using Exception::Exception;
};

// A data stream ended early or holds an impossible length.
class EReadError : public Exception {
public:
    EReadError() : Exception("Stream read error") {}
    using Exception::Exception;
};

class EWriteError : public Exception {
public:
    EWriteError() : Exception("Stream write error") {}
    using Exception::Exception;
};

// A file could not be opened or created.
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};

class EOutOfMemory : public Exception {
public:
    EOutOfMemory() : Exception("Insufficient memory.") {}
};

// Rethrows a control-flow exception and swallows anything else; for the
// places whose failures are quiet by design.
template <class F>
bool Quietly(F&& f)
{
    try {
        f();
        return true;
    } catch (const EControlFlow&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}
