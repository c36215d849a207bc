/*
 * Serves a prepared clip over RTSP on a loopback address, sending the media as RTP over UDP. The
 * test thread changes settings under a mutex and pokes a pipe when the loop thread must act at
 * once; that thread runs one poll loop which owns the sockets and sessions. A client's requests go
 * from readSession to handle, where DESCRIBE creates the tracks, SETUP stores the client's ports
 * and PLAY opens a libavformat RTP muxer per track. From then on the loop calls sendFrame whenever
 * a session's next frame is due, and the muxer's output leaves through writeRtp.
 */
#include "fakertspserver.h"

#include "loopbackguard.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QWaitCondition>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace {

constexpr int kVideo = 0;
constexpr int kAudio = 1;
constexpr int kMaxRtpPacket = 1400;

// Where one RTP track's packets go; the muxer's output writes here.
struct RtpTarget
{
    int fd = -1;
    sockaddr_in dest{};
    // Points at the server-wide counter for this kind of track; sendFrame raises it once per frame
    // the muxer accepts, so a picture split over several RTP packets counts once.
    std::atomic<int> *sent = nullptr;
    int burst = 0; // bytes since the last breath
};

// Write callback of the muxer's AVIOContext, with the track's RtpTarget as opaque. The buffer is
// bounded by max_packet_size, so one call sends one datagram.
int writeRtp(void *opaque, uint8_t *buf, int size)
{
    auto *target = static_cast<RtpTarget *>(opaque);
    char ip[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &target->dest.sin_addr, ip, sizeof ip);
    // The destination comes from the connected peer, so it is checked before any bytes go out.
    LoopbackGuard::require(QString::fromLatin1(ip));
    ::sendto(target->fd, buf, size_t(size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&target->dest),
             sizeof target->dest);
    // A large key picture sent in one burst would overrun the player's socket buffer, as
    // a camera that paces its packets does not.
    target->burst += size;
    // With full 1400-byte packets the 47th brings the sum to 65800, past 65536, and the thread
    // sleeps for half a millisecond. The sum carries over from one frame to the next.
    if (target->burst >= 64 * 1024) {
        target->burst = 0;
        ::usleep(500);
    }
    // The full size is reported whatever sendto returned, so a lost datagram does not put the
    // muxer into an error state.
    return size;
}

struct Track
{
    // Also the index into udpFd and udpPort. It can differ from the track's place in the session:
    // with video off, audio is track 0.
    int kind = kVideo;
    int clientPort = 0;
    bool setUp = false;
    RtpTarget target;
    // Null until PLAY opens it; owned by the track and released by freeMux.
    AVFormatContext *mux = nullptr;
};

Track makeTrack(int kind)
{
    Track track;
    track.kind = kind;
    return track;
}

// One RTSP connection. An fd of -1 marks it as closed, and the loop erases it at the end of the
// pass.
struct Session
{
    int fd = -1;
    sockaddr_in peer{};
    QByteArray input;
    // An open muxer holds the address of its track's target, so this vector must not grow, shrink
    // or be copied over while a mux is open. Moving the whole Session is fine, because the
    // elements stay where they are on the heap.
    std::vector<Track> tracks;
    bool playing = false;
    // Due time of the next frame on the server's clock. It is a double so that fractions add up:
    // at 30 fps the step is 33.33 ms, not 33.
    double nextMs = 0;
    // Counts on without wrapping, so timestamps keep rising while the clip repeats.
    qint64 frame = 0;
    int videoSent = 0;
    // Number of video frames after which the server hangs up; -1 means no limit.
    int closeAfter = -1;
};

void freeMux(Track &track)
{
    if (!track.mux)
        return;
    // avformat_free_context does not free a custom pb, so it goes first. The buffer is taken from
    // pb rather than remembered from the allocation, since libavformat may have replaced it.
    // Clearing mux at the end makes a second call do nothing.
    if (track.mux->pb) {
        av_freep(&track.mux->pb->buffer);
        avio_context_free(&track.mux->pb);
    }
    avformat_free_context(track.mux);
    track.mux = nullptr;
}

// Binds to port 0, so the kernel picks a free port, which getsockname then reads back into *port.
// Returns -1 on failure and leaves *port as it was.
int bindUdp(const QByteArray &ip, quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    inet_pton(AF_INET, ip.constData(), &addr.sin_addr);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = ntohs(addr.sin_port);
    return fd;
}

// Finds a header by name without regard to case and returns the first match. Splitting at '\n'
// leaves a '\r' on the value, which trimmed() removes. A missing header gives an empty array,
// which toInt() turns into 0.
QByteArray header(const QByteArray &request, const char *name)
{
    const QByteArray key = QByteArray(name).toLower() + ':';
    for (const QByteArray &line : request.split('\n')) {
        if (line.toLower().startsWith(key))
            return line.mid(key.size()).trimmed();
    }
    return QByteArray();
}

} // namespace

// State shared by the test thread and the loop thread. address, ip and port are fixed before the
// thread starts and are therefore read without the lock.
struct FakeRtspServer::Private
{
    QString address;
    QByteArray ip;
    quint16 port = 0;
    QElapsedTimer clock;

    // Not recursive: sdp() and startPlaying() take it themselves, so handle() holds it in short
    // blocks and releases it before calling them.
    mutable QMutex mutex;
    mutable QWaitCondition changed;
    // Settings (under the mutex).
    QList<StreamGen::Packet> packets;
    AVCodecID codec = AV_CODEC_ID_H264;
    int fps = 25;
    bool video = true;
    bool audio = false;
    QByteArray user;
    QByteArray password;
    Mode mode = Serve;
    int closeAfter = -1;
    bool continuous = false;
    // What the test thread asks for; listening and listenFailed are the loop thread's answer,
    // announced through changed.
    bool wantListening = false;
    bool listening = false;
    bool listenFailed = false;
    // What happened (under the mutex).
    QList<qint64> acceptTimes;
    QStringList requests;
    int sessionsPlayed = 0;
    int unauthorized = 0;
    // Atomic because the loop thread raises these through RtpTarget::sent without holding the
    // mutex.
    std::atomic<int> videoSent{0};
    std::atomic<int> audioSent{0};

    // Loop thread only.
    int listenFd = -1;
    int udpFd[2] = {-1, -1};
    quint16 udpPort[2] = {0, 0};
    std::vector<Session> sessions;
    // Pipe that cuts the loop's poll short: poke() writes to end 1 and the loop drains end 0. Both
    // ends are non-blocking, so a full pipe cannot hang a caller, and its unread bytes wake the
    // loop anyway.
    int wake[2] = {-1, -1};
    std::atomic<bool> quit{false};
    std::thread thread;
    qint64 liveFrame = 0; // the next picture of a continuous camera

    void loop();
    void syncListening();
    void acceptOne();
    void closeSession(Session &s);
    bool readSession(Session &s);
    void handle(Session &s, const QByteArray &request);
    void reply(Session &s, const QByteArray &cseq, const QByteArray &status, const QByteArray &headers,
               const QByteArray &body = QByteArray());
    QByteArray sdp();
    bool startPlaying(Session &s);
    void sendFrame(Session &s);
    void poke() const
    {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &c, 1);
    }
};

FakeRtspServer::FakeRtspServer(const QString &address, quint16 port)
    : d(new Private)
{
    LoopbackGuard::require(address);
    d->address = address;
    d->ip = address.toLatin1();
    d->port = port;
    d->clock.start();
    if (::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        qFatal("FakeRtspServer: no pipe");
    // The sockets, the pipe and the clock must exist before the thread starts, as the loop uses
    // them from its first pass.
    for (int kind : {kVideo, kAudio})
        d->udpFd[kind] = bindUdp(d->ip, &d->udpPort[kind]);
    d->thread = std::thread([this] { d->loop(); });
}

FakeRtspServer::~FakeRtspServer()
{
    // quit is set before the poke, so the woken loop sees it. Once join returns, no other thread
    // touches the sessions and they can be closed without the lock.
    d->quit.store(true);
    d->poke();
    d->thread.join();
    for (Session &s : d->sessions)
        d->closeSession(s);
    if (d->listenFd >= 0)
        ::close(d->listenFd);
    for (int fd : d->udpFd)
        if (fd >= 0)
            ::close(fd);
    ::close(d->wake[0]);
    ::close(d->wake[1]);
}

// Sessions that are already playing take the new packets and rate from their next frame, but their
// muxers keep the codec they were opened with.
void FakeRtspServer::setClip(const QList<StreamGen::Packet> &packets, AVCodecID codec, int fps)
{
    QMutexLocker lock(&d->mutex);
    d->packets = packets;
    d->codec = codec;
    d->fps = fps;
}

// Tracks are created at DESCRIBE, so this does not alter a session that has already described the
// stream.
void FakeRtspServer::setVideo(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->video = on;
}

void FakeRtspServer::setAudio(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->audio = on;
}

// An empty user turns the check off. Credentials are compared on each request, so a change also
// reaches open connections.
void FakeRtspServer::setCredentials(const QByteArray &user, const QByteArray &password)
{
    QMutexLocker lock(&d->mutex);
    d->user = user;
    d->password = password;
}

// CloseAtOnce acts on new connections. Silent acts when bytes are read, so a session that is
// already playing goes on sending frames.
void FakeRtspServer::setMode(Mode mode)
{
    QMutexLocker lock(&d->mutex);
    d->mode = mode;
}

// Applies to the next connection that is kept, and to that one alone: acceptOne hands the value
// over and resets it to -1.
void FakeRtspServer::setCloseAfter(int videoPackets)
{
    QMutexLocker lock(&d->mutex);
    d->closeAfter = videoPackets;
}

// Read at PLAY: when on, a session starts at the furthest frame sent so far instead of frame 0.
void FakeRtspServer::setContinuous(bool on)
{
    QMutexLocker lock(&d->mutex);
    d->continuous = on;
}

// The loop thread does the binding; this waits up to five seconds for its answer. Poking with the
// mutex held loses no wakeup, since the loop needs the mutex to answer and wait() releases it.
// Returns true at once if the server is already listening.
bool FakeRtspServer::listen()
{
    QMutexLocker lock(&d->mutex);
    d->wantListening = true;
    d->listenFailed = false;
    d->poke();
    QDeadlineTimer limit(5000);
    while (!d->listening && !d->listenFailed && !limit.hasExpired())
        d->changed.wait(&d->mutex, limit);
    return d->listening;
}

// Returns once the open sessions are closed too, because the loop clears listening after that, or
// when five seconds have passed.
void FakeRtspServer::stopListening()
{
    QMutexLocker lock(&d->mutex);
    d->wantListening = false;
    d->poke();
    QDeadlineTimer limit(5000);
    while (d->listening && !limit.hasExpired())
        d->changed.wait(&d->mutex, limit);
}

QString FakeRtspServer::address() const
{
    return d->address;
}

quint16 FakeRtspServer::port() const
{
    return d->port;
}

// Connections accepted since construction, including those closed at once, not the number open
// now.
int FakeRtspServer::connections() const
{
    QMutexLocker lock(&d->mutex);
    return d->acceptTimes.size();
}

QList<qint64> FakeRtspServer::acceptTimesMs() const
{
    QMutexLocker lock(&d->mutex);
    return d->acceptTimes;
}

qint64 FakeRtspServer::elapsedMs() const
{
    return d->clock.elapsed();
}

QStringList FakeRtspServer::requests() const
{
    QMutexLocker lock(&d->mutex);
    return d->requests;
}

int FakeRtspServer::sessionsPlayed() const
{
    QMutexLocker lock(&d->mutex);
    return d->sessionsPlayed;
}

int FakeRtspServer::videoPacketsSent() const
{
    return d->videoSent.load();
}

int FakeRtspServer::audioPacketsSent() const
{
    return d->audioSent.load();
}

int FakeRtspServer::unauthorized() const
{
    QMutexLocker lock(&d->mutex);
    return d->unauthorized;
}

bool FakeRtspServer::waitConnections(int count, int timeoutMs) const
{
    QMutexLocker lock(&d->mutex);
    QDeadlineTimer limit(timeoutMs);
    while (d->acceptTimes.size() < count && !limit.hasExpired())
        d->changed.wait(&d->mutex, limit);
    return d->acceptTimes.size() >= count;
}

// Polls every 5 ms rather than waiting on changed, because sendFrame raises the counter without
// waking it.
bool FakeRtspServer::waitVideoPacketsSent(int count, int timeoutMs) const
{
    QDeadlineTimer limit(timeoutMs);
    while (d->videoSent.load() < count && !limit.hasExpired())
        QThread::msleep(5);
    return d->videoSent.load() >= count;
}

// ---------------------------------------------------------------------------------------

void FakeRtspServer::Private::syncListening()
{
    // Brings the listening socket in line with wantListening at the start of each loop pass,
    // before the poll list is built, so that sessions can be cleared without upsetting its
    // indexes.
    QMutexLocker lock(&mutex);
    if (wantListening && listenFd < 0) {
        listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int one = 1;
        // Lets a test stop and listen again on the same port while old connections are still in
        // TIME_WAIT.
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        inet_pton(AF_INET, ip.constData(), &addr.sin_addr);
        if (::bind(listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(listenFd, 16) != 0) {
            ::close(listenFd);
            listenFd = -1;
            // Withdraws the request, so the loop does not retry on each pass; a new listen() call
            // is needed.
            wantListening = false;
            listenFailed = true;
        } else {
            listening = true;
        }
        changed.wakeAll();
    } else if (!wantListening && listenFd >= 0) {
        ::close(listenFd);
        listenFd = -1;
        // Released while the sessions are torn down, so other callers are not held up. listening
        // stays true until that is done, which is what stopListening() waits for.
        lock.unlock();
        for (Session &s : sessions)
            closeSession(s);
        sessions.clear();
        lock.relock();
        listening = false;
        changed.wakeAll();
    }
}

void FakeRtspServer::Private::acceptOne()
{
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    // One connection per pass is enough: poll reports the socket again while more are queued.
    const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0)
        return;
    QMutexLocker lock(&mutex);
    // Recorded before the mode is looked at, so a connection that is dropped at once still counts.
    acceptTimes.append(clock.elapsed());
    changed.wakeAll();
    if (mode == CloseAtOnce) {
        ::close(fd);
        return;
    }
    Session s;
    s.fd = fd;
    s.peer = peer;
    s.closeAfter = closeAfter;
    closeAfter = -1;
    sessions.push_back(s);
}

// Leaves the entry in sessions, so callers may use it while iterating. Repeating it is harmless,
// since the muxers are null and fd is -1 by then.
void FakeRtspServer::Private::closeSession(Session &s)
{
    for (Track &t : s.tracks)
        freeMux(t);
    if (s.fd >= 0)
        ::close(s.fd);
    s.fd = -1;
    s.playing = false;
}

// Takes what has arrived and handles each complete request in it. Returns false when the peer has
// closed or the socket failed, which tells the loop to close the session.
bool FakeRtspServer::Private::readSession(Session &s)
{
    char buf[4096];
    const ssize_t n = ::recv(s.fd, buf, sizeof buf, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (n > 0)
        s.input.append(buf, int(n));
    bool silent;
    {
        QMutexLocker lock(&mutex);
        silent = mode == Silent;
    }
    if (silent) {
        // The bytes are dropped, not kept, so requests sent during Silent get no late answer when
        // the mode changes.
        s.input.clear();
        return true;
    }
    for (;;) {
        const int end = s.input.indexOf("\r\n\r\n");
        if (end < 0)
            return true;
        // Keeps the last header line's own line break but not the blank line.
        const QByteArray head = s.input.left(end + 2);
        const int bodyLength = header(head, "Content-Length").toInt();
        // Waits for the body as well: with end at 100 and a Content-Length of 20, 124 bytes must
        // be there. The body is then discarded, so it is not taken for the next request.
        if (s.input.size() < end + 4 + bodyLength)
            return true;
        s.input.remove(0, end + 4 + bodyLength);
        handle(s, head);
        // A PLAY that fails closes the session inside handle(), so any requests left in the input
        // are dropped.
        if (s.fd < 0)
            return true;
    }
}

// The headers argument must be empty or end each line with CRLF, as the blank line is added
// straight after it. Content-Length is written here when there is a body, so callers leave it out.
void FakeRtspServer::Private::reply(Session &s, const QByteArray &cseq, const QByteArray &status,
                                    const QByteArray &headers, const QByteArray &body)
{
    QByteArray out = "RTSP/1.0 " + status + "\r\nCSeq: " + cseq + "\r\n" + headers;
    if (!body.isEmpty())
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "\r\n" + body;
    ::send(s.fd, out.constData(), size_t(out.size()), MSG_NOSIGNAL);
}

QByteArray FakeRtspServer::Private::sdp()
{
    AVFormatContext *desc = avformat_alloc_context();
    const QByteArray url = "rtsp://" + ip + ':' + QByteArray::number(port) + "/live";
    desc->url = av_strdup(url.constData());
    // The streams are added in the order in which DESCRIBE creates the tracks, video before audio,
    // because SETUP uses the stream number as an index into them.
    QMutexLocker lock(&mutex);
    if (video) {
        AVStream *st = avformat_new_stream(desc, nullptr);
        st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        st->codecpar->codec_id = codec;
    }
    if (audio) {
        AVStream *st = avformat_new_stream(desc, nullptr);
        st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        st->codecpar->codec_id = AV_CODEC_ID_PCM_MULAW;
        st->codecpar->sample_rate = 8000;
        av_channel_layout_default(&st->codecpar->ch_layout, 1);
    }
    lock.unlock();
    char text[4096] = {};
    av_sdp_create(&desc, 1, text, sizeof text);
    avformat_free_context(desc);
    return QByteArray(text);
}

// Answers one request. It is logged before the credentials are checked, so requests() also lists
// those refused with 401.
void FakeRtspServer::Private::handle(Session &s, const QByteArray &request)
{
    const QByteArray firstLine = request.left(request.indexOf("\r\n"));
    const QList<QByteArray> words = firstLine.split(' ');
    const QByteArray method = words.value(0);
    const QByteArray target = words.value(1);
    const QByteArray cseq = header(request, "CSeq");
    QByteArray expected;
    {
        QMutexLocker lock(&mutex);
        requests.append(QString::fromLatin1(method + ' ' + target));
        if (!user.isEmpty())
            expected = "Basic " + (user + ':' + password).toBase64();
    }
    if (!expected.isEmpty() && header(request, "Authorization") != expected) {
        {
            QMutexLocker lock(&mutex);
            ++unauthorized;
        }
        reply(s, cseq, "401 Unauthorized", "WWW-Authenticate: Basic realm=\"camera\"\r\n");
        return;
    }
    const QByteArray session = "Session: 5E55104A;timeout=60\r\n";
    if (method == "OPTIONS") {
        reply(s, cseq, "200 OK", "Public: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN, GET_PARAMETER\r\n");
    } else if (method == "DESCRIBE") {
        // A repeated DESCRIBE replaces the tracks, and open muxers must go first because they
        // point into the vector being cleared.
        for (Track &t : s.tracks)
            freeMux(t);
        s.tracks.clear();
        {
            QMutexLocker lock(&mutex);
            if (video)
                s.tracks.push_back(makeTrack(kVideo));
            if (audio)
                s.tracks.push_back(makeTrack(kAudio));
        }
        const QByteArray base = "rtsp://" + ip + ':' + QByteArray::number(port) + "/live/";
        reply(s, cseq, "200 OK", "Content-Base: " + base + "\r\nContent-Type: application/sdp\r\n", sdp());
    } else if (method == "SETUP") {
        // A target ending in "streamid=1" selects the second track. An unknown track, or a
        // transport without client_port such as interleaved TCP, gets 461.
        const int at = target.lastIndexOf("streamid=");
        const int index = at < 0 ? -1 : target.mid(at + 9).toInt();
        const QByteArray transport = header(request, "Transport");
        const int portAt = transport.indexOf("client_port=");
        if (index < 0 || index >= int(s.tracks.size()) || portAt < 0) {
            reply(s, cseq, "461 Unsupported Transport", QByteArray());
            return;
        }
        Track &track = s.tracks[size_t(index)];
        // "client_port=5000-5001;x" gives "5000-5001", which is echoed whole in the reply; RTP
        // goes to the first port, 5000.
        const QByteArray ports = transport.mid(portAt + 12).split(';').value(0);
        track.clientPort = ports.split('-').value(0).toInt();
        track.setUp = true;
        const quint16 serverPort = udpPort[track.kind];
        reply(s, cseq, "200 OK",
              "Transport: RTP/AVP/UDP;unicast;client_port=" + ports + ";server_port=" + QByteArray::number(serverPort) +
                  '-' + QByteArray::number(serverPort + 1) + "\r\n" + session);
    } else if (method == "PLAY") {
        // The reply goes out before the muxers are opened, so a client whose PLAY fails sees 200
        // and then a closed connection.
        reply(s, cseq, "200 OK", session + "Range: npt=0.000-\r\n");
        if (!startPlaying(s))
            closeSession(s);
    } else if (method == "TEARDOWN") {
        reply(s, cseq, "200 OK", session);
        // Frames stop here, while the muxers stay open until the next DESCRIBE or the end of the
        // session.
        s.playing = false;
    } else if (method == "GET_PARAMETER" || method == "SET_PARAMETER") {
        reply(s, cseq, "200 OK", session);
    } else {
        reply(s, cseq, "501 Not Implemented", QByteArray());
    }
}

// Opens a muxer for each track that was set up and has none yet, then makes the first frame due
// now. A repeated PLAY keeps its muxers but resets the frame position. Returns false if
// libavformat fails; the caller's closeSession frees what was opened.
bool FakeRtspServer::Private::startPlaying(Session &s)
{
    AVCodecID videoCodec;
    {
        QMutexLocker lock(&mutex);
        videoCodec = codec;
    }
    for (Track &t : s.tracks) {
        if (!t.setUp || t.mux)
            continue;
        if (avformat_alloc_output_context2(&t.mux, nullptr, "rtp", nullptr) < 0)
            return false;
        AVStream *st = avformat_new_stream(t.mux, nullptr);
        if (t.kind == kVideo) {
            st->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
            st->codecpar->codec_id = videoCodec;
            // The muxer wants a size; the player reads the real one from the stream.
            st->codecpar->width = 16;
            st->codecpar->height = 16;
        } else {
            st->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
            st->codecpar->codec_id = AV_CODEC_ID_PCM_MULAW;
            st->codecpar->sample_rate = 8000;
            av_channel_layout_default(&st->codecpar->ch_layout, 1);
        }
        t.target.fd = udpFd[t.kind];
        // RTP goes to the address of the RTSP connection, with the port replaced by the one from
        // SETUP.
        t.target.dest = s.peer;
        t.target.dest.sin_port = htons(quint16(t.clientPort));
        t.target.sent = t.kind == kVideo ? &videoSent : &audioSent;
        // Must come from av_malloc, because libavformat may reallocate it and freeMux releases it
        // with av_freep.
        auto *buffer = static_cast<unsigned char *>(av_malloc(kMaxRtpPacket * 2));
        t.mux->pb = avio_alloc_context(buffer, kMaxRtpPacket * 2, 1, &t.target, nullptr, &writeRtp, nullptr);
        // The RTP muxer takes its packet size from this and splits larger pictures to fit.
        t.mux->pb->max_packet_size = kMaxRtpPacket;
        AVDictionary *options = nullptr;
        // Sender reports would otherwise pass through the same callback and arrive on the client's
        // RTP port.
        av_dict_set(&options, "rtpflags", "skip_rtcp", 0);
        // Must agree with the payload types in the SDP: 96 is the first dynamic type and 0 is the
        // fixed type for mu-law.
        av_dict_set(&options, "payload_type", t.kind == kVideo ? "96" : "0", 0);
        const int rc = avformat_write_header(t.mux, &options);
        av_dict_free(&options);
        if (rc < 0)
            return false;
    }
    QMutexLocker lock(&mutex);
    s.playing = true;
    s.frame = continuous ? liveFrame : 0;
    s.nextMs = double(clock.elapsed());
    ++sessionsPlayed;
    return true;
}

// Sends one frame on each open track and schedules the next. The settings are copied under the
// lock, so the muxer and the pauses in writeRtp run without it.
void FakeRtspServer::Private::sendFrame(Session &s)
{
    QMutexLocker lock(&mutex);
    const QList<StreamGen::Packet> clip = packets;
    const int rate = fps;
    lock.unlock();
    AVPacket *pkt = av_packet_alloc();
    for (Track &t : s.tracks) {
        if (!t.mux)
            continue;
        AVStream *st = t.mux->streams[0];
        QByteArray data;
        if (t.kind == kVideo) {
            if (clip.isEmpty())
                continue;
            // The clip repeats: with 50 packets, frame 120 sends packet 20.
            const StreamGen::Packet &p = clip.at(int(s.frame % clip.size()));
            data = p.data;
            pkt->flags = p.key ? AV_PKT_FLAG_KEY : 0;
        } else {
            // One frame's time of 8 kHz samples, one byte each: 320 bytes at 25 fps.
            data = QByteArray(8000 / rate, char(0xFF)); // silence in mu-law
            pkt->flags = AV_PKT_FLAG_KEY;
        }
        // The packet only borrows these bytes, so data has to outlive the write; av_packet_free
        // does not free them.
        pkt->data = reinterpret_cast<uint8_t *>(data.data());
        pkt->size = data.size();
        pkt->stream_index = 0;
        // Converts from frames to the muxer's time base: at 25 fps, frame 3 becomes 10800 on RTP's
        // 90 kHz video clock and 960 on the 8 kHz audio clock.
        pkt->pts = pkt->dts = av_rescale_q(s.frame, AVRational{1, rate}, st->time_base);
        if (av_write_frame(t.mux, pkt) >= 0) {
            t.target.sent->fetch_add(1);
            if (t.kind == kVideo)
                ++s.videoSent;
        }
    }
    av_packet_free(&pkt);
    ++s.frame;
    liveFrame = std::max(liveFrame, s.frame);
    // After a stall of this process longer than a frame's time, a live camera goes on from
    // now, not with every frame it owed at once (the fake encoder's rule).
    const double intervalMs = 1000.0 / rate;
    const double now = double(clock.elapsed());
    // At 25 fps with a frame due at 1000, running at 1030 keeps the schedule and the next is due
    // at 1040. Running at 1050 is over 40 ms late, so the schedule restarts and the next is due at
    // 1090.
    if (now > s.nextMs + intervalMs)
        s.nextMs = now;
    s.nextMs += intervalMs;
    if (s.closeAfter >= 0 && s.videoSent >= s.closeAfter)
        closeSession(s);
}

void FakeRtspServer::Private::loop()
{
    while (!quit.load()) {
        syncListening();
        std::vector<pollfd> fds;
        fds.push_back({wake[0], POLLIN, 0});
        fds.push_back({listenFd, POLLIN, 0});
        fds.push_back({udpFd[0], POLLIN, 0});
        fds.push_back({udpFd[1], POLLIN, 0});
        const size_t first = fds.size();
        // Upper limit in milliseconds. A playing session shortens it to its next due time, and
        // rounding up avoids spinning on a fraction of a millisecond.
        double timeout = 50;
        const double now = double(clock.elapsed());
        for (const Session &s : sessions) {
            // Sessions follow the four fixed entries in order, so fds[first + n] belongs to
            // sessions[n]. A listenFd of -1 in the fixed entries does no harm, as poll skips
            // negative descriptors.
            fds.push_back({s.fd, POLLIN, 0});
            if (s.playing)
                timeout = std::min(timeout, std::max(0.0, s.nextMs - now));
        }
        ::poll(fds.data(), nfds_t(fds.size()), int(std::ceil(timeout)));
        if (fds[0].revents) {
            char drain[64];
            while (::read(wake[0], drain, sizeof drain) > 0) {
            }
        }
        // Whatever clients send to the RTP sockets is thrown away; left unread, it would make each
        // poll return at once.
        for (int i : {2, 3}) {
            if (fds[size_t(i)].revents & POLLIN) {
                char drain[2048];
                while (::recv(fds[size_t(i)].fd, drain, sizeof drain, 0) > 0) {
                }
            }
        }
        for (size_t i = first; i < fds.size(); ++i) {
            Session &s = sessions[i - first];
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) && !readSession(s))
                closeSession(s);
        }
        // Comes after the reads because a new session has no entry in fds.
        if (listenFd >= 0 && (fds[1].revents & POLLIN))
            acceptOne();
        const double later = double(clock.elapsed());
        for (Session &s : sessions) {
            if (s.fd >= 0 && s.playing && later >= s.nextMs)
                sendFrame(s);
        }
        // Closed sessions are erased last, since removing one earlier would shift the indexes
        // shared with fds and break the loops above.
        sessions.erase(std::remove_if(sessions.begin(), sessions.end(), [](const Session &s) { return s.fd < 0; }),
                       sessions.end());
    }
}
