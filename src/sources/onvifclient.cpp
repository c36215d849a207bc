#include "sources/onvifclient.h"

#include "base/helpers.h"
#include "db/sourceextensiontable.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QtDebug>

#include <cstring>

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
    QMutexLocker lock(&m_queueMutex);
    if (m_queue.size() > kMaxWaiting)
        return;
    m_queue.append(msg);
    m_wake.wakeAll();
}

void OnvifClient::slotReqMsg(ReqMsg msg)
{
    postReqMsg(msg);
}

void OnvifClient::run()
{
    while (m_running.load()) {
        {
            // Checked and waited for under the lock the poster appends under, so a
            // request posted in between is never missed.
            QMutexLocker lock(&m_queueMutex);
            while (m_queue.isEmpty() && m_running.load())
                m_wake.wait(&m_queueMutex);
        }
        // The lock is held only to take a request, never during a camera call.
        while (m_running.load()) {
            ReqMsg msg;
            {
                QMutexLocker lock(&m_queueMutex);
                if (m_queue.isEmpty())
                    break;
                msg = m_queue.takeFirst();
            }
            handle(msg);
        }
    }
    qDebug() << "OnvifClient::run() close";
}

void OnvifClient::handle(const ReqMsg &msg)
{
    PtzRequest request;
    if (msg.type == kPtzRequestType && PtzRequest::fromBytes(msg.data, &request))
        ptz_control(request);
}

void OnvifClient::ptz_control(const PtzRequest &request)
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
        if (soap_get_web_service_addr(m_lib, host, &web) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _web_svc";
            return;
        }
        if (soap_get_meida_service_addr(m_lib, row.web_svc, user, password, &media) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _media_svc";
            return;
        }
        if (soap_get_ptz_uri(m_lib, row.web_svc, user, password, &ptz) != 1) {
            qDebug() << "OnvifClient::ptz_control exit _ptz_url";
            return;
        }
        if (soap_get_imaging_uri(m_lib, row.web_svc, user, password, &image) != 1) {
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
        soap_do_ptz_goto_home(m_lib, row.ptz_url, media, user, password, speed);
        break;
    case PtzCall::Move:
        soap_do_ptz_move(m_lib, row.ptz_url, media, user, password, quint8(control), speed);
        break;
    case PtzCall::Stop:
        soap_do_ptz_stop(m_lib, row.ptz_url, media, user, password);
        break;
    case PtzCall::SetPreset:
        soap_do_ptz_set_preset(m_lib, row.ptz_url, media, user, password, request.preset);
        break;
    case PtzCall::GotoPreset:
        soap_do_ptz_goto_preset(m_lib, row.ptz_url, media, user, password, request.preset);
        break;
    case PtzCall::Imaging:
        soap_do_ptz_imaging_setting(m_lib, row.image_url, media, user, password, quint8(control), speed);
        break;
    case PtzCall::None:
        break;
    }
}
