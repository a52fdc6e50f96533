#pragma once
// The signals that end a run, and the terminal they must give back.
//
// Every program ends on SIGINT, SIGTERM and SIGHUP (and some on SIGQUIT) by
// the same steps: undo what it did to the terminal, then die of that signal,
// so that the shell that started it sees what happened. A signal that was
// ignored when the program started (nohup, a background job of a script)
// stays ignored, as its starter meant.
//
// The saved terminal settings live here, once for the process, because a
// signal handler can reach nothing else.

#include <initializer_list>

namespace hostio {

// Installs `handler` for each of `signals` that was not ignored on entry.
// SA_RESTART when `restart`, so that a signal the main line only notes does
// not break its reads and writes.
void CatchUnlessIgnored(std::initializer_list<int> signals, void (*handler)(int), bool restart = false);

// Keeps terminal `fd`'s current settings for RestoreSavedTerminal. False
// when `fd` is not a terminal: then there is nothing to give back.
bool SaveTerminal(int fd);
// Puts the kept settings back, at once (TCSANOW keeps pending input, so a key
// pressed during the run reaches the shell); nothing when none are kept.
// Async-signal-safe.
void RestoreSavedTerminal();
// The terminal is given back for good: later signals leave it alone.
void ForgetSavedTerminal();

// Gives the terminal back and ends the process by `signal_number`, with that
// signal's default action. Async-signal-safe; callable from its handler.
[[noreturn]] void EndBySignal(int signal_number);

}  // namespace hostio
