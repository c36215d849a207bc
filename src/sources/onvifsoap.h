#pragma once

// The ONVIF calls the camera client makes: SOAP 1.2 over HTTP POST, blocking, on the
// calling thread. Every call takes the handle first; text arguments are zero-terminated;
// an address result is written into the caller's buffer that *out points at (sizes
// below, terminator included). Results: 1 success, 0 failure.
//
// Credentials travel only as a WS-Security PasswordDigest whose "created" time is read
// from the camera's own clock (GetSystemDateAndTime, asked without credentials), so a
// camera whose clock is off still accepts the login. The PTZ and imaging calls take
// their profile and video-source tokens from GetProfiles on the media address.

#include <QDeadlineTimer>
#include <QtGlobal>

// Caller buffers of the address results.
constexpr int kSoapWebServiceAddrSize = 512;
constexpr int kSoapServiceAddrSize = 256;

// Time-outs and the device port; only tests change them.
struct SoapOptions
{
    quint16 devicePort = 80;      // ONVIF's fixed entry point "http://<host>/onvif/device_service"
    int connectTimeoutMs = 2000;
    int requestTimeoutMs = 5000;  // from the connection to the end of the reply
};

struct SoapLib;

SoapLib *soap_lib_init();
void soap_lib_release(SoapLib *handle);
void soap_lib_set_options(SoapLib *handle, const SoapOptions &options);
// A further handle for another thread: the same options, and it shares what the calls
// remember of the cameras (focus moves) and the abort of soap_lib_abort. Released with
// soap_lib_release, in any order.
SoapLib *soap_lib_clone(const SoapLib *handle);
// Ends the calls in progress on this handle and on every handle sharing it within a
// moment, and makes every later call fail at once. For the end of the program.
void soap_lib_abort(SoapLib *handle);
// The calls of this handle end by then (a call in progress fails, later calls fail at
// once); QDeadlineTimer::Forever lifts it. A handle is used by one thread at a time.
void soap_lib_set_deadline(SoapLib *handle, QDeadlineTimer deadline);

// The device service address of the camera at host, once it answers there.
int soap_get_web_service_addr(SoapLib *handle, const char *host, char **webServiceAddr);
int soap_get_meida_service_addr(SoapLib *handle, const char *webServiceAddr, const char *user,
                                const char *password, char **mediaServiceAddr);
int soap_get_ptz_uri(SoapLib *handle, const char *webServiceAddr, const char *user, const char *password,
                     char **ptzAddr);
// Succeeds with an empty address when the camera has no imaging service, so such a
// camera still gets PTZ.
int soap_get_imaging_uri(SoapLib *handle, const char *webServiceAddr, const char *user, const char *password,
                         char **imagingAddr);

// The movement codes of soap_do_ptz_move (velocities of ContinuousMove, scaled by speed):
//   1 up, 2 down, 3 left, 4 right, 6 zoom in, 7 zoom out,
//   10 up-left, 11 up-right, 12 down-left, 13 down-right.
// The setting codes of soap_do_ptz_imaging_setting, value 0.0 to 1.0:
//   14 focus near, 15 focus far: imaging Move, continuous focus at -value / +value;
//   16 iris open:  SetImagingSettings, manual exposure, iris -(1 - value) x 10 dB;
//   17 iris close: SetImagingSettings, manual exposure, iris -value x 10 dB
//   (0 dB is a fully open iris).
int soap_do_ptz_goto_home(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                          const char *password, float speed);
int soap_do_ptz_move(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                     const char *password, quint8 direction, float speed);
// Also stops a focus move that soap_do_ptz_imaging_setting started on the same camera.
int soap_do_ptz_stop(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                     const char *password);
// Presets are named by their number: set stores (or overwrites) the preset named "<n>",
// goto moves to the preset named "<n>", or else to the one whose token is "<n>".
int soap_do_ptz_set_preset(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                           const char *password, quint8 preset);
int soap_do_ptz_goto_preset(SoapLib *handle, const char *ptzAddr, const char *mediaServiceAddr, const char *user,
                            const char *password, quint8 preset);
int soap_do_ptz_imaging_setting(SoapLib *handle, const char *imagingAddr, const char *mediaServiceAddr,
                                const char *user, const char *password, quint8 setting, float value);
