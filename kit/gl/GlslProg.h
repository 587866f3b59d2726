// GLSL programs (the framework's `GlslProg`): a vertex and a fragment stage, and an optional geometry
// stage, compiled and linked once.
// Uniform values live in the program object, so they keep the last value set across draws and frames,
// and every uniform never set reads 0 (samplers therefore read texture unit 0). Locations are looked up
// once per name and cached, so setting a uniform per frame allocates nothing. The standard matrix
// uniforms (`ciModelViewProjection`, `ciModelView`, ...) are set by kit at each draw, not here.
// No tessellation stages, no uniform blocks, no preprocessing of the sources.
#pragma once

#include "kit/gl/DataSource.h"

#include <epoxy/gl.h>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit::gl {

class GlslProg;
using GlslProgRef = std::shared_ptr<GlslProg>;

// The standard matrix uniforms kit fills at each draw.
enum class StdUniform {
    ModelViewProjection,
    ModelView,
    ModelMatrix,
    ViewMatrix,
    ProjectionMatrix,
    NormalMatrix,
    ViewMatrixInverse,
    Count
};

class GlslProg {
public:
    class Format {
    public:
        // Vertex stage source text.
        Format& vertex(const std::string& source);
        // Vertex stage from a file's data source; the file's path names the stage in errors.
        Format& vertex(const DataSourceRef& source);
        // Fragment stage source text.
        Format& fragment(const std::string& source);
        // Fragment stage from a file's data source.
        Format& fragment(const DataSourceRef& source);
        // Geometry stage source text (none by default).
        Format& geometry(const std::string& source);
        // Binds an attribute name to a location before linking (kit's stock programs use it).
        Format& attribLocation(const std::string& name, GLint location);
        // Debug label of the program (defaults to the file names or "program").
        Format& label(const std::string& label);

        const std::string& getVertex() const { return mVertex; }
        const std::string& getFragment() const { return mFragment; }
        const std::string& getLabel() const { return mLabel; }

    private:
        friend class GlslProg;
        std::string mVertex, mFragment, mGeometry;
        std::string mVertexName = "vertex shader", mFragmentName = "fragment shader";
        std::string mLabel;
        std::vector<std::pair<std::string, GLint>> mAttribLocations;
    };

    // Compiles and links; throws kit::Exception with the stage and the driver's log on failure.
    static GlslProgRef create(const Format& format);
    // Both stages from files (no geometry stage).
    static GlslProgRef create(const DataSourceRef& vertexSource, const DataSourceRef& fragmentSource);

    ~GlslProg();
    GlslProg(const GlslProg&) = delete;
    GlslProg& operator=(const GlslProg&) = delete;

    // Makes this program current (until something else is bound).
    void bind() const;
    GLuint getHandle() const { return mHandle; }
    const std::string& getLabel() const { return mLabel; }

    // Sets a uniform by name; a name the program does not use is ignored, as the driver does.
    void uniform(std::string_view name, int value) const;
    void uniform(std::string_view name, float value) const;
    void uniform(std::string_view name, const glm::vec2& value) const;
    void uniform(std::string_view name, const glm::vec3& value) const;
    void uniform(std::string_view name, const glm::vec4& value) const;
    void uniform(std::string_view name, const glm::mat3& value) const;
    void uniform(std::string_view name, const glm::mat4& value) const;

    // Location of a uniform (-1 when the program has none by that name); cached per name.
    GLint getUniformLocation(std::string_view name) const;
    // Location of a vertex input (-1 when the program has none by that name).
    GLint getAttribLocation(const std::string& name) const;
    // Location of a standard matrix uniform, looked up at link time.
    GLint getStdUniformLocation(StdUniform u) const { return mStdLocations[static_cast<int>(u)]; }
    // True when the program reads any standard matrix uniform.
    bool usesStdUniforms() const { return mUsesStdUniforms; }

private:
    GlslProg(const Format& format);

    GLuint mHandle = 0;
    uint32_t mGeneration = 0;
    std::string mLabel;
    GLint mStdLocations[static_cast<int>(StdUniform::Count)] = {};
    bool mUsesStdUniforms = false;
    mutable std::vector<std::pair<std::string, GLint>> mUniformLocations;
};

} // namespace kit::gl
