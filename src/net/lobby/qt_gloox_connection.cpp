/*
 * Lets gloox run on a QTcpSocket inside Qt's event loop instead of polling. Socket signals become
 * handleConnect, handleReceivedData and handleDisconnect calls on the handler, while recv and
 * receive only report the state. A connection either adopts a socket that ConnectAndWait has
 * already connected, through the constructor and Attach, or connects in connect() under a
 * single-shot timeout. Lost reports a disconnect at most once per connection attempt, and Fail
 * defers one when the optional inspect filter refuses incoming data. The destructor lets a
 * still-open socket finish sending.
 */
#include "net/lobby/qt_gloox_connection.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace lobby {

QtGlooxConnection::QtGlooxConnection(gloox::ConnectionDataHandler* handler, QTcpSocket* connected,
                                     const QString& host, quint16 port, int timeoutMs)
    : gloox::ConnectionBase(handler), host_(host), port_(port), timeoutMs_(timeoutMs)
{
    m_server = host.toStdString();
    m_port = port;
    timer_.setSingleShot(true);
    // The timer runs only while connecting, from connect() until connected or Lost, and a timeout
    // is reported as a refused connection.
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Lost(gloox::ConnConnectionRefused); });
    // connect() will then find this socket in ConnectedState and open no new connection.
    if (connected)
        Attach(connected);
}

QtGlooxConnection::~QtGlooxConnection()
{
    m_state = gloox::StateDisconnected;
    if (!socket_)
        return;
    QTcpSocket* socket = socket_;
    // Cuts every signal to this object, so the socket cannot call back into it once it is gone.
    socket->disconnect(this);
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        socket->deleteLater();
        return;
    }
    // Let what is written still leave; the application cleans up a socket
    // whose peer never answers.
    socket->setParent(QCoreApplication::instance());
    QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    socket->disconnectFromHost();
}

void QtGlooxConnection::Attach(QTcpSocket* socket)
{
    socket_ = socket;
    socket->setParent(this);
    QObject::connect(socket, &QTcpSocket::connected, this, [this] {
        timer_.stop();
        // LowDelayOption is TCP_NODELAY, which keeps small stanzas from waiting to be batched.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_state = gloox::StateConnected;
        m_handler->handleConnect(this);
    });
    QObject::connect(socket, &QTcpSocket::readyRead, this, [this] {
        // The data is read and counted even when it is ignored below, so nothing stays in the
        // socket's buffer.
        const QByteArray data = socket_->readAll();
        totalIn_ += data.size();
        if (failed_ || m_state != gloox::StateConnected)
            return;
        // A chunk that inspect refuses never reaches gloox, and Fail then ends the connection.
        if (inspect && !inspect(std::string_view(data.constData(), static_cast<std::size_t>(data.size())))) {
            Fail();
            return;
        }
        m_handler->handleReceivedData(this, data.toStdString());
    });
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { Lost(gloox::ConnStreamClosed); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError)
            Lost(gloox::ConnStreamClosed);
        else if (m_state == gloox::StateConnecting)
            Lost(gloox::ConnConnectionRefused);
        else
            Lost(gloox::ConnIoError);
    });
}

void QtGlooxConnection::Lost(gloox::ConnectionError error)
{
    timer_.stop();
    // Both disconnected and errorOccurred can come for one loss; this check means the handler
    // hears only the first.
    if (m_state == gloox::StateDisconnected)
        return;
    m_state = gloox::StateDisconnected;
    // abort closes the socket at once and drops any unsent data.
    if (socket_)
        socket_->abort();
    m_handler->handleDisconnect(this, error);
}

void QtGlooxConnection::Fail()
{
    if (failed_)
        return;
    failed_ = true;
    // The zero-delay timer reports the loss outside the readyRead handler, and failed_ makes any
    // later reads be ignored until then.
    QTimer::singleShot(0, this, [this] { Lost(gloox::ConnIoError); });
}

gloox::ConnectionError QtGlooxConnection::connect()
{
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_state = gloox::StateConnected;
        // gloox expects the news after connect() has returned.
        QTimer::singleShot(0, this, [this] {
            // disconnect() may run before this fires; the check stops a handleConnect from coming
            // after it.
            if (m_state == gloox::StateConnected)
                m_handler->handleConnect(this);
        });
        return gloox::ConnNoError;
    }
    // An earlier, unconnected socket is dropped before a fresh one is made.
    if (socket_) {
        socket_->disconnect(this);
        socket_->deleteLater();
    }
    Attach(new QTcpSocket(this));
    m_state = gloox::StateConnecting;
    timer_.start(timeoutMs_);
    socket_->connectToHost(host_, port_);
    return gloox::ConnNoError;
}

// Data comes in through readyRead, so nothing is read here.
gloox::ConnectionError QtGlooxConnection::recv(int)
{
    return m_state == gloox::StateConnected ? gloox::ConnNoError : gloox::ConnNotConnected;
}

gloox::ConnectionError QtGlooxConnection::receive()
{
    return recv();
}

bool QtGlooxConnection::send(const std::string& data)
{
    if (!socket_ || m_state != gloox::StateConnected)
        return false;
    totalOut_ += static_cast<long>(data.size());
    // write returns the bytes it buffered, so -1 or a short write counts as a failed send.
    return socket_->write(data.data(), static_cast<qint64>(data.size())) == static_cast<qint64>(data.size());
}

// Because the state is set to disconnected first, the socket's later disconnected signal makes
// Lost return early, and the handler is not told of this closing.
void QtGlooxConnection::disconnect()
{
    timer_.stop();
    m_state = gloox::StateDisconnected;
    if (socket_)
        socket_->disconnectFromHost();
}

void QtGlooxConnection::getStatistics(long int& totalIn, long int& totalOut)
{
    totalIn = totalIn_;
    totalOut = totalOut_;
}

gloox::ConnectionBase* QtGlooxConnection::newInstance() const
{
    // A fresh connection with the same handler and settings but no socket, so its connect() opens
    // a new one.
    return new QtGlooxConnection(m_handler, nullptr, host_, port_, timeoutMs_);
}

// Waits for the connection in a nested event loop that skips user input. It returns a connected
// socket with no parent, which the caller takes, or nullptr after an error or the timeout.
QTcpSocket* QtGlooxConnection::ConnectAndWait(const QString& host, quint16 port, int timeoutMs)
{
    auto* socket = new QTcpSocket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    socket->connectToHost(host, port);
    // connectToHost can fail at once and leave the socket unconnected; then the loop is not run.
    if (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // Drops the socket's connections to the local loop before the socket is handed on.
        socket->disconnect(&loop);
        return socket;
    }
    // After a timeout the attempt is still pending, and abort ends it before the socket is freed.
    socket->abort();
    socket->deleteLater();
    return nullptr;
}

}  // namespace lobby
