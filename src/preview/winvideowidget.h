#pragma once

#include "preview/videoview.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSize>

#include <memory>

class QOpenGLShader;
class QOpenGLShaderProgram;
class QOpenGLTexture;

// The live-video view: shows the frame store's I420 picture with OpenGL, three luminance
// textures and a fragment shader that converts to RGB. Its owner registers it with the
// stream registry and unregisters it before deleting it.
class WinVideoWidget : public QOpenGLWidget, protected QOpenGLFunctions, public VideoView
{
    Q_OBJECT
public:
    explicit WinVideoWidget(QWidget *parent = nullptr);
    ~WinVideoWidget() override;

    QWidget *widget() override { return this; }

    // The shader variant the vendor table gives for a GL_VENDOR and GL_VERSION string,
    // with the debug line that names it. The precision variant begins both shaders
    // with "precision mediump float;".
    struct ShaderChoice
    {
        QString debugLine;
        bool precision = false;
    };
    static ShaderChoice chooseShaderVariant(const QString &vendor, const QString &version);

    enum class ShaderVariant { None, Plain, Precision };
    // The conversion program, built as children of owner with the current context: the
    // chosen variant first, the other once when that fails to compile or link. variant
    // tells which one runs (None: neither, and the result is null).
    static QOpenGLShaderProgram *buildProgram(QObject *owner, bool precisionFirst, ShaderVariant *variant);
    ShaderVariant shaderVariant() const { return m_variant; }

    // Loads one packed plane into a luminance texture on a texture unit, linear and
    // clamped: with glTexImage2D when allocate is set (a new size), else with
    // glTexSubImage2D into the texture as allocated.
    static void loadPlane(QOpenGLFunctions *gl, unsigned textureId, int unit, const unsigned char *data, int width,
                          int height, bool allocate);

signals:
    void signalUpdate();
    void nosignal(bool enable);

public slots:
    void onUpdate();
    void onTimerout();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void uploadPlane(int unit, int plane, const unsigned char *data, int width, int height);
    void releaseGl();

    static constexpr int kVertexIn = 3;
    static constexpr int kTextureIn = 4;

    QOpenGLShaderProgram *m_program = nullptr;
    QOpenGLBuffer m_vertices;
    int m_samplers[3] = {-1, -1, -1};
    std::unique_ptr<QOpenGLTexture> m_textures[3];
    unsigned m_textureIds[3] = {0, 0, 0};
    // Textures are allocated once per size and then updated in place.
    QSize m_textureSizes[3];
    ShaderVariant m_variant = ShaderVariant::None;
};
