// A gloox connection on top of QTcpSocket: received data is handed to gloox
// from the Qt event loop, so nothing polls and nothing blocks.
#pragma once

#include <functional>
#include <string_view>

#include <gloox/connectionbase.h>

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace lobby {

class QtGlooxConnection : public QObject, public gloox::ConnectionBase {
    Q_OBJECT
public:
    // Takes over an already connected socket (may be null) or, without one,
    // connects to host:port itself when gloox asks for it.
    QtGlooxConnection(gloox::ConnectionDataHandler* handler, QTcpSocket* connected, const QString& host,
                      quint16 port, int timeoutMs);
    ~QtGlooxConnection() override;

    gloox::ConnectionError connect() override;
    gloox::ConnectionError recv(int timeout = -1) override;
    bool send(const std::string& data) override;
    gloox::ConnectionError receive() override;
    void disconnect() override;
    void getStatistics(long int& totalIn, long int& totalOut) override;
    gloox::ConnectionBase* newInstance() const override;

    // Sees every piece of received data before gloox does; false drops it
    // and everything after it, and the connection ends as lost.
    std::function<bool(std::string_view)> inspect;
    // Ends the connection as lost, from the event loop (safe inside gloox).
    void Fail();

    // Opens a TCP connection and waits for it, letting non-input events run.
    // Returns the connected socket or null.
    static QTcpSocket* ConnectAndWait(const QString& host, quint16 port, int timeoutMs);

private:
    void Attach(QTcpSocket* socket);
    void Lost(gloox::ConnectionError error);

    QPointer<QTcpSocket> socket_;
    QString host_;
    quint16 port_;
    int timeoutMs_;
    QTimer timer_;
    long totalIn_ = 0;
    long totalOut_ = 0;
    bool failed_ = false;
};

}  // namespace lobby
