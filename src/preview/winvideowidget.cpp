/*
 * Draws the current video picture, three packed planes of Y, u and v, as one textured quad
 * covering the view. frames() supplies the picture during paintGL(), which uploads each plane to
 * its own texture and leaves the colour conversion to the fragment shader. initializeGL() builds
 * the buffer, program and textures for each new context, and releaseGl() frees them when that
 * context ends or the view is destroyed. The OpenGL vendor and version pick which shader variant
 * is tried first, and the other one is the fallback. Without a program or a picture the view is
 * cleared to black.
 */
#include "preview/winvideowidget.h"

#include "log/logtap.h"

#include <QDebug>
#include <QOpenGLContext>
#include <QOpenGLShader>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <atomic>

namespace {

// The full-view quad as a triangle fan: four positions, then four texture
// coordinates; texture row 0 (the picture's first row) is at the top.
const GLfloat kQuad[16] = {
    -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f, -1.0f,
    0.0f,  1.0f,  0.0f,  0.0f, 1.0f, 0.0f, 1.0f, 1.0f,
};

// The quad is already in clip coordinates, so no matrix is applied. Only x and y are supplied;
// OpenGL fills in z = 0 and w = 1.
const char kVertexShader[] = "attribute mediump vec4 vertexIn;\n"
                             "attribute mediump vec2 textureIn;\n"
                             "varying mediump vec2 textureOut;\n"
                             "void main(void)\n"
                             "{\n"
                             "    gl_Position = vertexIn;\n"
                             "    textureOut = textureIn;\n"
                             "}\n";

// Y as it is (full range), u and v less one half, BT.601 coefficients.
const char kFragmentShader[] = "varying mediump vec2 textureOut;\n"
                               "uniform mediump sampler2D tex_y;\n"
                               "uniform mediump sampler2D tex_u;\n"
                               "uniform mediump sampler2D tex_v;\n"
                               "void main(void)\n"
                               "{\n"
                               "    mediump vec3 yuv;\n"
                               "    mediump vec3 rgb;\n"
                               "    yuv.x = texture2D(tex_y, textureOut).r;\n"
                               "    yuv.y = texture2D(tex_u, textureOut).r - 0.5;\n"
                               "    yuv.z = texture2D(tex_v, textureOut).r - 0.5;\n"
                               "    rgb = mat3(1.0, 1.0, 1.0,\n"
                               "               0.0, -0.39465, 2.03211,\n"
                               "               1.13983, -0.58060, 0.0) * yuv;\n"
                               "    gl_FragColor = vec4(rgb, 1.0);\n"
                               "}\n";

// Put in front of both sources in the precision variant. In OpenGL ES a fragment shader has no
// default float precision until such a statement gives one.
const char kPrecision[] = "precision mediump float;\n";

// glGetString() may return null; an empty array keeps the callers' "%s" formatting valid.
QByteArray glText(QOpenGLFunctions *f, GLenum name)
{
    const auto *text = reinterpret_cast<const char *>(f->glGetString(name));
    return text ? QByteArray(text) : QByteArray();
}

const char *variantName(bool precision)
{
    return precision ? "precision" : "plain";
}

// One attempt: both shaders and the program, children of owner; null when a shader
// does not compile or the program does not link.
QOpenGLShaderProgram *tryProgram(QObject *owner, bool precision)
{
    const QByteArray prefix = precision ? QByteArray(kPrecision) : QByteArray();
    auto *vertex = new QOpenGLShader(QOpenGLShader::Vertex, owner);
    auto *fragment = new QOpenGLShader(QOpenGLShader::Fragment, owner);
    // Both shaders are deleted at once on failure, as they would otherwise remain children of the
    // owner until it is destroyed.
    if (!vertex->compileSourceCode(prefix + kVertexShader) || !fragment->compileSourceCode(prefix + kFragmentShader)) {
        delete vertex;
        delete fragment;
        return nullptr;
    }
    auto *program = new QOpenGLShaderProgram(owner);
    program->addShader(vertex);
    program->addShader(fragment);
    // Attribute locations take effect at the next link, so they are bound before it. The drawing
    // code addresses the same attributes through kVertexIn and kTextureIn, which must therefore
    // equal 3 and 4.
    program->bindAttributeLocation("vertexIn", 3);
    program->bindAttributeLocation("textureIn", 4);
    const bool linked = program->link();
    qDebug() << "link:" << linked;
    // Deleting the program does not delete shaders added with addShader(), so each is deleted
    // separately. After success they stay with the owner, and releaseGl() finds them through the
    // program.
    if (!linked) {
        delete program;
        delete vertex;
        delete fragment;
        return nullptr;
    }
    return program;
}

} // namespace

WinVideoWidget::WinVideoWidget(QWidget *parent)
    : QOpenGLWidget(parent), m_vertices(QOpenGLBuffer::VertexBuffer)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    connectVideoView(this);
    qDebug("WinVideoWidget::WinVideoWidget 1");
}

WinVideoWidget::~WinVideoWidget()
{
    // The watchdog and the signal connections go first, so that nothing calls into the view while
    // its OpenGL objects are being freed.
    frames()->stopWatchdog();
    disconnect(frames(), nullptr, this, nullptr);
    disconnect(this, &WinVideoWidget::signalUpdate, this, &WinVideoWidget::onUpdate);
    // The base class ends the context after this part of the view is gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // Called here because the textures and the program can only be freed while both the members
    // and the context still exist.
    releaseGl();
    qDebug("WinVideoWidget::~WinVideoWidget() end\n");
}

void WinVideoWidget::releaseGl()
{
    if (!context())
        return;
    // OpenGL objects are freed in whichever context is current, so the view's own must be made
    // current first.
    makeCurrent();
    m_vertices.destroy();
    for (auto &texture : m_textures)
        texture.reset();
    // The list is fetched before the program is deleted, as only the program knows its shaders.
    // Left alone, they would pile up on the view with each new context.
    const QList<QOpenGLShader *> shaders = m_program ? m_program->shaders() : QList<QOpenGLShader *>();
    delete m_program;
    // With a null program paintGL() only clears, and a second releaseGl() finds nothing left to
    // delete.
    m_program = nullptr;
    qDeleteAll(shaders);
    doneCurrent();
}

// Gives only a first guess, which buildProgram() corrects if it does not build. The order of the
// tests matters: they look for substrings in any letter case, and "Corporation" contains "ati".
// "NVIDIA Corporation" would therefore be taken for AMD if that test came earlier; the same goes
// for "Intel Corporation".
WinVideoWidget::ShaderChoice WinVideoWidget::chooseShaderVariant(const QString &vendor, const QString &version)
{
    const auto has = [&vendor](const char *name) { return vendor.contains(QLatin1String(name), Qt::CaseInsensitive); };
    if (has("Intel"))
        return {QStringLiteral("It is intel OPENGL"), false};
    if (has("NVIDIA"))
        return {QStringLiteral("It is NVIDIA OPENGL"), true};
    if (has("AMD") || has("ATI"))
        return {QStringLiteral("It is AMD OPENGL"), false};
    if (has("ARM"))
        return {QStringLiteral("It is ARM OPENGL"), true};
    if (has("Qualcomm"))
        return {QStringLiteral("It is QUALCOMM OPENGL"), true};
    if (has("Apple"))
        return {QStringLiteral("It is APPLE OPENGL"), true};
    // For other vendors the version text decides: OpenGL ES drivers report "OpenGL ES 3.2" and the
    // like, which selects the precision variant, while a desktop text such as "4.6.0" selects the
    // plain one.
    return {QStringLiteral("It is OTHER OPENGL ") + vendor,
            version.contains(QLatin1String("OpenGL"), Qt::CaseInsensitive)};
}

// Tries at most two variants and returns null if both fail. The optional variant result names the
// one that was built, which may differ from the one asked for.
QOpenGLShaderProgram *WinVideoWidget::buildProgram(QObject *owner, bool precisionFirst, ShaderVariant *variant)
{
    bool precision = precisionFirst;
    QOpenGLShaderProgram *program = tryProgram(owner, precision);
    if (!program) {
        // Desktop OpenGL has no precision statement (Qt defines mediump away there) and
        // OpenGL ES wants one: the other variant is the one that runs.
        precision = !precision;
        program = tryProgram(owner, precision);
        // precision has been flipped by now, so its opposite names the variant that failed.
        if (program)
            qWarning().noquote() << QStringLiteral("WinVideoWidget: the %1 shaders failed, the %2 shaders run")
                                        .arg(QLatin1String(variantName(!precision)), QLatin1String(variantName(precision)));
        else
            qWarning("WinVideoWidget: neither shader variant builds, nothing is drawn");
    }
    if (variant)
        *variant = program ? (precision ? ShaderVariant::Precision : ShaderVariant::Plain) : ShaderVariant::None;
    return program;
}

void WinVideoWidget::initializeGL()
{
    qDebug() << "WinVideoWidget::initializeGL 1" << this;
    // Resolves the functions for the current context, so it must come before every gl call below,
    // and again for each new context.
    initializeOpenGLFunctions();
    // Moved to another window, the view gets a new context and is set up again: what
    // belonged to the old one goes with it.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &WinVideoWidget::releaseGl, Qt::UniqueConnection);
    glDisable(GL_DEPTH_TEST);

    const QByteArray version = glText(this, GL_VERSION);
    const QByteArray vendor = glText(this, GL_VENDOR);
    const QByteArray renderer = glText(this, GL_RENDERER);
    const QByteArray glsl = glText(this, GL_SHADING_LANGUAGE_VERSION);
    // What the OpenGL driver is: worth a line once a run, at info level (nothing is wrong);
    // every view after the first says it at debug level only.
    static std::atomic<bool> glNamed{false};
    // exchange() returns the old value, so exactly one view sees false, even if several get here
    // together.
    if (!glNamed.exchange(true))
        qInfo("%s,%s,%s,%s \n", version.constData(), vendor.constData(), renderer.constData(), glsl.constData());
    else
        qDebug("%s,%s,%s,%s \n", version.constData(), vendor.constData(), renderer.constData(), glsl.constData());
    remoteLog(4,
              QString::asprintf("%s,%s,%s,%s \n", version.constData(), vendor.constData(), renderer.constData(),
                                glsl.constData()),
              QStringLiteral("winvideowidget"), __LINE__);

    m_vertices.create();
    m_vertices.bind();
    // Copies the 16 floats, 64 bytes, into the buffer that is bound at this moment, hence the bind
    // before it.
    m_vertices.allocate(kQuad, int(sizeof kQuad));

    const ShaderChoice choice = chooseShaderVariant(QString::fromUtf8(vendor), QString::fromUtf8(version));
    qDebug().noquote() << choice.debugLine;
    m_program = buildProgram(this, choice.precision, &m_variant);
    if (m_program) {
        qDebug() << "bind:" << m_program->bind();
        m_program->enableAttributeArray(kVertexIn);
        m_program->enableAttributeArray(kTextureIn);
        // The attributes read from the bound buffer. Each vertex takes two floats, 8 bytes;
        // positions start at byte 0 and texture coordinates after eight floats, at byte 32.
        m_program->setAttributeBuffer(kVertexIn, GL_FLOAT, 0, 2, 2 * sizeof(GLfloat));
        m_program->setAttributeBuffer(kTextureIn, GL_FLOAT, 8 * sizeof(GLfloat), 2, 2 * sizeof(GLfloat));
        // Locations belong to one linked program, so they are asked for again whenever it is
        // rebuilt.
        m_samplers[0] = m_program->uniformLocation("tex_y");
        m_samplers[1] = m_program->uniformLocation("tex_u");
        m_samplers[2] = m_program->uniformLocation("tex_v");
    }
    for (int i = 0; i < 3; ++i) {
        m_textures[i].reset(new QOpenGLTexture(QOpenGLTexture::Target2D));
        m_textures[i]->create();
        m_textureIds[i] = m_textures[i]->textureId();
        // A default QSize is -1 by -1 and equals no picture size, so the first upload into the new
        // texture allocates its storage.
        m_textureSizes[i] = QSize();
    }
    frames()->startWatchdog();
}

void WinVideoWidget::resizeGL(int w, int h)
{
    glViewport(0, 0, w, h);
}

// Leaves the texture bound to its unit on return; the draw in paintGL() depends on all three
// bindings staying in place.
void WinVideoWidget::loadPlane(QOpenGLFunctions *gl, unsigned textureId, int unit, const unsigned char *data,
                               int width, int height, bool allocate)
{
    // The unit is selected first because glBindTexture() acts on the active one.
    gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    gl->glBindTexture(GL_TEXTURE_2D, textureId);
    // The default minifying filter expects mipmaps. None are made here, so without this the
    // texture would be incomplete and could not be sampled properly.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Clamping keeps linear filtering from mixing in the opposite edge, and OpenGL ES 2 requires
    // it for sizes that are not powers of two.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Storage is created only when asked for; otherwise the pixels are replaced in place, which
    // needs existing storage of this size. Luminance makes each byte readable as .r, the component
    // the shader uses.
    if (allocate)
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, width, height, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
    else
        gl->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_LUMINANCE, GL_UNSIGNED_BYTE, data);
}

void WinVideoWidget::uploadPlane(int unit, int plane, const unsigned char *data, int width, int height)
{
    const QSize size(width, height);
    // Reallocates only on a change of size: going from 1280x720 to 640x480 allocates once, and
    // later 640x480 pictures reuse that storage.
    loadPlane(this, m_textureIds[plane], unit, data, width, height, m_textureSizes[plane] != size);
    m_textureSizes[plane] = size;
}

void WinVideoWidget::paintGL()
{
    bool drawn = false;
    if (m_program) {
        drawn = frames()->withPicture([this](const unsigned char *data, int width, int height) {
            // Plane rows are packed: any width, also odd chroma widths, reads straight.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            // Chroma planes have half the width and height, rounded down. For 1280x720 they are
            // 640x360: Y takes 921600 bytes, u starts at 921600 and v at 1152000.
            const int cw = width / 2;
            const int ch = height / 2;
            uploadPlane(0, 0, data, width, height);
            // Widened to 64 bits before multiplying, so the offset is not computed in int.
            uploadPlane(1, 1, data + qint64(width) * height, cw, ch);
            uploadPlane(2, 2, data + qint64(width) * height + qint64(cw) * ch, cw, ch);
            // Program, buffer and attributes are set again on each paint, so the draw does not
            // depend on what was left bound since the last one.
            m_program->bind();
            m_vertices.bind();
            m_program->setAttributeBuffer(kVertexIn, GL_FLOAT, 0, 2, 2 * sizeof(GLfloat));
            m_program->setAttributeBuffer(kTextureIn, GL_FLOAT, 8 * sizeof(GLfloat), 2, 2 * sizeof(GLfloat));
            m_program->enableAttributeArray(kVertexIn);
            m_program->enableAttributeArray(kTextureIn);
            // Samplers take unit numbers, not texture ids, and they are set on the bound program.
            // The numbers must match the units passed to uploadPlane() above.
            glUniform1i(m_samplers[0], 0);
            glUniform1i(m_samplers[1], 1);
            glUniform1i(m_samplers[2], 2);
            glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        });
    }
    // Reached with no program as well as when withPicture() returns false.
    if (!drawn) {
        // Nothing to show: a defined black view rather than whatever the buffer held.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
}

// Only schedules a paint; Qt merges requests that arrive before the next one, so several updates
// may lead to a single paintGL().
void WinVideoWidget::onUpdate()
{
    update();
}

void WinVideoWidget::onTimerout()
{
    frames()->onTimerout();
}

void WinVideoWidget::showEvent(QShowEvent *event)
{
    // Paired with hideEvent(), so that frames() follows the view's visibility. Qt also sends these
    // events when the window system minimises or restores the window.
    frames()->setShown(true);
    QOpenGLWidget::showEvent(event);
}

void WinVideoWidget::hideEvent(QHideEvent *event)
{
    frames()->setShown(false);
    QOpenGLWidget::hideEvent(event);
}
