#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <thread>

// While it lives, a thread that logs a line holding `text` is held there for `ms` before
// the line goes on: a worker whose last act is such a line takes that much longer to end.
// One at a time.
class HeldLine
{
public:
    HeldLine(const QString &text, int ms)
    {
        s_text = text;
        s_ms = ms;
        s_held = 0;
        s_previous = qInstallMessageHandler(&handle);
    }
    ~HeldLine() { qInstallMessageHandler(s_previous); }
    HeldLine(const HeldLine &) = delete;
    HeldLine &operator=(const HeldLine &) = delete;

    // How many lines were held.
    int held() const { return s_held.load(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(s_text)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(s_ms));
            ++s_held;
        }
        if (s_previous)
            s_previous(type, context, message);
    }

    static inline QString s_text;
    static inline int s_ms = 0;
    static inline std::atomic<int> s_held{0};
    static inline QtMessageHandler s_previous = nullptr;
};
