// One copy of the real program in its own process: its settings, data and runtime
// folders below one folder of the test's, a keyring kept for the run only, SDL's
// audio on its dummy driver, and the line to its test hook.
#pragma once

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

class TProgramProcess {
public:
    TProgramProcess(const QString& folder, int patienceMs) : Folder(folder), PatienceMs_(patienceMs) {}
    ~TProgramProcess()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }
    TProgramProcess(const TProgramProcess&) = delete;
    TProgramProcess& operator=(const TProgramProcess&) = delete;

    // Starts the program with these variables on top; true once its hook is on the line.
    bool Start(const QMap<QString, QString>& variables)
    {
        if (!Launch(variables))
            return false;
        if (!QTest::qWaitFor([this] { return Hook_.hasPendingConnections() || Process.state() == QProcess::NotRunning; },
                             PatienceMs_))
            return false;
        Line_.reset(Hook_.nextPendingConnection());
        return Line_ != nullptr;
    }

    // Starts the program and returns once it runs; its hook comes with its window.
    bool Launch(const QMap<QString, QString>& variables)
    {
        const QString socket = Folder + "/hook";
        Hook_.setSocketOptions(QLocalServer::UserAccessOption);
        if (!Hook_.listen(socket))
            return false;
        QDir().mkpath(Folder + "/run");
        QFile::setPermissions(Folder + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SDL_AUDIODRIVER", "dummy");
        env.insert("VELTORA_FAKE_KEYRING", "1");
        env.insert("VELTORA_CONFIG_DIR", Folder + "/config");
        env.insert("VELTORA_DATA_DIR", Folder + "/data");
        env.insert("XDG_RUNTIME_DIR", Folder + "/run");
        env.insert("VELTORA_TEST_HOOK", socket);
        for (auto it = variables.cbegin(); it != variables.cend(); ++it)
            env.insert(it.key(), it.value());
        Process.setProcessEnvironment(env);
        Process.setProcessChannelMode(KeepErrors ? QProcess::ForwardedOutputChannel : QProcess::ForwardedChannels);
        if (RawArgument.isEmpty()) {
            Process.start(QStringLiteral(VELTORA_PROGRAM), {});
        } else {
            // The argument's bytes as they are, valid text or not: the shell's printf
            // makes them from octal escapes, and the program takes the shell's place.
            QByteArray escaped;
            for (const char c : RawArgument)
                escaped += "\\" + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
            Process.start("/bin/sh", {"-c", "exec \"$0\" \"$(printf \"$1\")\"", QStringLiteral(VELTORA_PROGRAM),
                                      QString::fromLatin1(escaped)});
        }
        return Process.waitForStarted(10000);
    }

    // Sends one command; the hook's answer ("ok..." or "error ...").
    QByteArray Ask(const QByteArray& command)
    {
        if (!Line_ || Line_->state() != QLocalSocket::ConnectedState)
            return "error the program is gone";
        Line_->write(command + '\n');
        if (!QTest::qWaitFor([this] { return Line_->canReadLine() || Line_->state() != QLocalSocket::ConnectedState; },
                             PatienceMs_))
            return "error no answer";
        return Line_->canReadLine() ? Line_->readLine().trimmed() : QByteArray("error the program is gone");
    }

    // Until the program has let go of its hook (its event loop has ended); false
    // when it still holds it after waitMs.
    bool WaitForHookClosed(int waitMs)
    {
        return Line_ && QTest::qWaitFor([this] { return Line_->state() != QLocalSocket::ConnectedState; }, waitMs);
    }

    // Whether the running program has this shared library loaded.
    bool HasLoaded(const QByteArray& library) const
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(Process.processId()));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/" + library);
    }

    const QString Folder;
    QProcess Process;
    // Set before Start: the program's standard error is kept (readAllStandardError)
    // rather than passed on.
    bool KeepErrors = false;
    // Set before Start: the program's one command-line parameter, byte for byte.
    QByteArray RawArgument;

private:
    int PatienceMs_;
    QLocalServer Hook_;
    std::unique_ptr<QLocalSocket> Line_;
};

// Whether the program ended in the leak checker's own crash at exit (its
// stop-the-world tracer faulting, a known fault of the sanitizer runtime), which
// says nothing of the program; a leak it found is reported otherwise.
inline bool LeakCheckerCrashed(const QProcess& process, const QByteArray& errors)
{
    return process.exitStatus() == QProcess::CrashExit && errors.contains("Tracer caught signal") &&
           errors.contains("LeakSanitizer has encountered a fatal error") &&
           !errors.contains("LeakSanitizer: detected memory leaks");
}

// "ok name=value ..." with percent-encoded values: the one value asked for.
inline QByteArray StateValue(const QByteArray& answer, const QByteArray& name)
{
    for (const QByteArray& word : answer.split(' '))
        if (word.startsWith(name + '='))
            return QByteArray::fromPercentEncoding(word.mid(name.size() + 1));
    return {};
}

// The number of items of a list value ("12,40,7").
inline int StateCount(const QByteArray& answer, const QByteArray& name)
{
    const QByteArray list = StateValue(answer, name);
    return list.isEmpty() ? 0 : static_cast<int>(list.split(',').size());
}

// The program on the offscreen platform, and its state until it is ready.
class TOffscreenProgram : public TProgramProcess {
public:
    TOffscreenProgram(const QString& folder, int patienceMs) : TProgramProcess(folder, patienceMs), Patience(patienceMs) {}
    bool Start() { return TProgramProcess::Start({{"QT_QPA_PLATFORM", "offscreen"}}); }
    // Until the state answers true; the last state is kept.
    bool WaitFor(const std::function<bool(const QByteArray&)>& ready)
    {
        return QTest::qWaitFor([&] { return ready(Last = Ask("state")); }, Patience);
    }
    // The first hand dealt, the player to move and no dialog open.
    static bool Ready(const QByteArray& s)
    {
        return StateValue(s, "stock").toInt() > 0 && StateValue(s, "tomove") == "me" && StateValue(s, "modal").isEmpty();
    }
    QByteArray Last;

private:
    int Patience;
};
