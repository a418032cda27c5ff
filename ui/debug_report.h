#pragma once
// Failures that the program survives but that should leave a trace: written
// with OutputDebugStringW, so DebugView (or a debugger) shows them.

#include <exception>

namespace vantrel::ui {

// "Vantrel: <call> failed, error <GetLastError()>". Call it right after the
// failed call, before anything else can change the last error.
void ReportFailedCall(const wchar_t* call);
// "Vantrel: <where>: exception <what>", for an exception that had to be
// swallowed (`error` nullptr: of an unknown type).
void ReportException(const wchar_t* where, const std::exception* error);

}  // namespace vantrel::ui
