#include "sources/onvifclient.h"

#include "base/helpers.h"
#include "db/sourceextensiontable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QtDebug>

#include <cstring>
#include <memory>
#include <vector>

namespace {

QMutex g_instanceMutex;
OnvifClient *g_instance = nullptr;
bool g_exitRoutineAdded = false;
SoapOptions g_options;

// What each control code of a request asks of the camera.
enum class PtzCall { None, GotoHome, Move, Stop, SetPreset, GotoPreset, Imaging };

PtzCall callOf(int control)
{
    switch (control) {
    case 0:
        return PtzCall::GotoHome;
    case 1: case 2: case 3: case 4: case 6: case 7: case 10: case 11: case 12: case 13:
        return PtzCall::Move;
    case 5:
        return PtzCall::Stop;
    case 8:
        return PtzCall::SetPreset;
    case 9:
        return PtzCall::GotoPreset;
    case 14: case 15: case 16: case 17:
        return PtzCall::Imaging;
    default:
        return PtzCall::None;
    }
}

// What the queue needs to know of a request: its source and whether it is a stop.
void describe(const ReqMsg &msg, QByteArray *source, bool *stop)
{
    PtzRequest request;
    if (msg.type != OnvifClient::kPtzRequestType || !PtzRequest::fromBytes(msg.data, &request))
        return;
    *source = QByteArray(request.id, int(strnlen(request.id, sizeof request.id)));
    *stop = request.control == OnvifClient::kStopControl;
}

// The login parts of a stream address fit these buffers with their terminators.
constexpr std::size_t kUserSize = 32;
constexpr std::size_t kPasswordSize = 32;
constexpr std::size_t kHostSize = 20;

} // namespace

OnvifClient::OnvifClient()
{
    m_lib = soap_lib_init();
    soap_lib_set_options(m_lib, g_options);
}

OnvifClient *OnvifClient::instance()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance) {
        g_instance = new OnvifClient;
        g_instance->start(QThread::InheritPriority);
        if (!g_exitRoutineAdded) {
            // No worker thread may outlive the application object.
            qAddPostRoutine(&OnvifClient::shutdown);
            g_exitRoutineAdded = true;
        }
    }
    return g_instance;
}

void OnvifClient::shutdown()
{
    QMutexLocker lock(&g_instanceMutex);
    if (!g_instance)
        return;
    {
        QMutexLocker queueLock(&g_instance->m_queueMutex);
        g_instance->m_running.store(false);
        g_instance->m_wake.wakeAll();
    }
    // A camera that answers slowly must not hold the end of the program.
    soap_lib_abort(g_instance->m_lib);
    g_instance->wait();
    delete g_instance;
    g_instance = nullptr;
}

void OnvifClient::setSoapOptions(const SoapOptions &options)
{
    QMutexLocker lock(&g_instanceMutex);
    g_options = options;
}

OnvifClient::~OnvifClient()
{
    qDebug() << "OnvifClient::~OnvifClient " << m_running.load() << isFinished();
    soap_lib_release(m_lib);
}

void OnvifClient::postReqMsg(const ReqMsg &msg)
{
    Waiting waiting;
    waiting.msg = msg;
    describe(msg, &waiting.source, &waiting.stop);
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.size() > kMaxWaiting) {
        if (!waiting.stop)
            return;
        // A dropped stop would leave its camera moving: its own source's waiting
        // requests make way for it, or else the oldest waiting request does.
        int removed = 0;
        if (!waiting.source.isEmpty()) {
            for (int i = m_queue.size() - 1; i >= 0; --i) {
                if (m_queue.at(i).source == waiting.source) {
                    m_queue.removeAt(i);
                    ++removed;
                }
            }
        }
        if (removed == 0) {
            m_queue.removeFirst();
            removed = 1;
        }
        qDebug() << "OnvifClient::postReqMsg queue full, waiting requests replaced by a stop:" << removed;
    }
    m_queue.append(waiting);
    m_wake.wakeAll();
}

void OnvifClient::slotReqMsg(ReqMsg msg)
{
    postReqMsg(msg);
}

void OnvifClient::run()
{
    // This thread is one worker; the others run beside it, each on a handle of its own
    // that shares the camera state and the abort, and end with it.
    std::vector<std::unique_ptr<QThread>> helpers;
    std::vector<SoapLib *> libs;
    for (int i = 1; i < kWorkers; ++i) {
        SoapLib *lib = soap_lib_clone(m_lib);
        libs.push_back(lib);
        helpers.emplace_back(QThread::create([this, lib] { serve(lib); }));
        helpers.back()->start(QThread::InheritPriority);
    }
    serve(m_lib);
    for (const auto &helper : helpers)
        helper->wait();
    for (SoapLib *lib : libs)
        soap_lib_release(lib);
    qDebug() << "OnvifClient::run() close";
}

bool OnvifClient::takeNext(Waiting *next)
{
    for (int i = 0; i < m_queue.size(); ++i) {
        const QByteArray &source = m_queue.at(i).source;
        if (!source.isEmpty() && m_busy.contains(source))
            continue;
        *next = m_queue.takeAt(i);
        if (!next->source.isEmpty())
            m_busy.insert(next->source);
        return true;
    }
    return false;
}

void OnvifClient::serve(SoapLib *lib)
{
    for (;;) {
        Waiting next;
        {
            // Checked and waited for under the lock the poster appends under, so a
            // request posted in between is never missed. The lock is held only to take
            // a request, never during a camera call.
            QMutexLocker lock(&m_queueMutex);
            while (m_running.load() && !takeNext(&next))
                m_wake.wait(&m_queueMutex);
            if (!m_running.load())
                return;
        }
        soap_lib_set_deadline(lib, QDeadlineTimer(kRequestDeadlineMs));
        handle(lib, next.msg);
        QMutexLocker lock(&m_queueMutex);
        m_busy.remove(next.source);
        m_wake.wakeAll(); // the source's next request may be taken now
    }
}

void OnvifClient::handle(SoapLib *lib, const ReqMsg &msg)
{
    PtzRequest request;
    if (msg.type == kPtzRequestType && PtzRequest::fromBytes(msg.data, &request))
        ptz_control(lib, request);
}

void OnvifClient::ptz_control(SoapLib *lib, const PtzRequest &request)
{
    const int control = request.control;
    const float speed = request.speed;
    qDebug() << "OnvifClient::ptz_control1" << control << speed;

    const QByteArray id(request.id, int(strnlen(request.id, sizeof request.id)));
    if (id.isEmpty()) {
        qDebug() << "OnvifClient::ptz_control exit 0";
        return;
    }
    // The parts are read into buffers as large as the whole address, so one that does
    // not fit its field is refused rather than cut.
    char user[sizeof request.url] = {};
    char password[sizeof request.url] = {};
    char host[sizeof request.url] = {};
    int port = 0;
    int protocol = 0;
    const std::size_t urlLength = strnlen(request.url, sizeof request.url);
    if (urlLength >= sizeof request.url
        || parseStreamUrl(request.url, user, password, host, &port, &protocol) != 0
        || std::strlen(user) >= kUserSize || std::strlen(password) >= kPasswordSize
        || std::strlen(host) >= kHostSize) {
        qDebug() << "OnvifClient::ptz_control exit 1";
        return;
    }

    SQLiteDB::SourceIpcExtensionTable table;
    SourceIpcExtensionInfo row;
    std::memset(&row, 0, sizeof row);
    table.getOne(id.constData(), row);
    if (row.id[0] == '\0') {
        char *web = row.web_svc;
        char *media = row.media_svc;
        char *ptz = row.ptz_url;
        char *image = row.image_url;
        if (soap_get_web_service_addr(lib, host, &web) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _web_svc";
            return;
        }
        if (soap_get_meida_service_addr(lib, row.web_svc, user, password, &media) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _media_svc";
            return;
        }
        if (soap_get_ptz_uri(lib, row.web_svc, user, password, &ptz) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _ptz_url";
            return;
        }
        if (soap_get_imaging_uri(lib, row.web_svc, user, password, &image) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _image_url";
            return;
        }
        setTextField(row.id, id);
        table.add(row); // a row that was not stored is asked for again next time
    } else {
        qDebug().noquote() << "OnvifClient::ptz_control no find" << QString::fromUtf8(id);
    }

    qDebug() << "OnvifClient::ptz_control" << control << speed;
    const char *media = row.media_svc;
    switch (callOf(control)) {
    case PtzCall::GotoHome:
        soap_do_ptz_goto_home(lib, row.ptz_url, media, user, password, speed);
        break;
    case PtzCall::Move:
        soap_do_ptz_move(lib, row.ptz_url, media, user, password, quint8(control), speed);
        break;
    case PtzCall::Stop:
        soap_do_ptz_stop(lib, row.ptz_url, media, user, password);
        break;
    case PtzCall::SetPreset:
        soap_do_ptz_set_preset(lib, row.ptz_url, media, user, password, request.preset);
        break;
    case PtzCall::GotoPreset:
        soap_do_ptz_goto_preset(lib, row.ptz_url, media, user, password, request.preset);
        break;
    case PtzCall::Imaging:
        soap_do_ptz_imaging_setting(lib, row.image_url, media, user, password, quint8(control), speed);
        break;
    case PtzCall::None:
        break;
    }
}
