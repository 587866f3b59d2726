// Cameras as the demo's calls use them: an eye point, a view direction aimed with `lookAt` (world up
// (0, 1, 0)) and a projection. `CameraPersp` defaults to the framework's: eye (28, 21, 28) looking at the
// origin, 35 degrees vertical field of view, aspect 1.3333, near 0.1, far 1000. `CameraOrtho` defaults to an eye
// at (0, 0, 0.1) looking down -Z with the box (-1, 1, -1, 1, 0.1, 1000). No lens shift, no stereo.
#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace kit {

class Camera {
public:
    virtual ~Camera() = default;

    // Moves the eye; the view direction stays.
    void setEyePoint(const glm::vec3& eye) { mEye = eye; }
    // Aims the camera from its current eye point at `target`.
    void lookAt(const glm::vec3& target);
    // Places the eye and aims it at `target`.
    void lookAt(const glm::vec3& eye, const glm::vec3& target);

    const glm::vec3& getEyePoint() const { return mEye; }
    const glm::vec3& getViewDirection() const { return mViewDirection; }
    const glm::vec3& getWorldUp() const { return mWorldUp; }

    // World to eye space.
    glm::mat4 getViewMatrix() const;
    // Eye to clip space.
    virtual glm::mat4 getProjectionMatrix() const = 0;

protected:
    glm::vec3 mEye{0.0f};
    glm::vec3 mViewDirection{0.0f, 0.0f, -1.0f};
    glm::vec3 mWorldUp{0.0f, 1.0f, 0.0f};
};

class CameraPersp : public Camera {
public:
    CameraPersp();
    // A camera for a pixel-sized viewport: eye on the z axis above the centre of (0, 0)-(w, h), looking
    // down -Z so that the plane z = 0 shows one unit per pixel; aspect w / h.
    CameraPersp(int pixelWidth, int pixelHeight, float fovDegrees, float nearPlane, float farPlane);

    // Vertical field of view in degrees, aspect ratio (width / height), near and far planes.
    void setPerspective(float verticalFovDegrees, float aspectRatio, float nearPlane, float farPlane);

    float getFov() const { return mFov; }
    float getAspectRatio() const { return mAspect; }
    glm::mat4 getProjectionMatrix() const override;

private:
    float mFov = 35.0f, mAspect = 1.3333f, mNear = 0.1f, mFar = 1000.0f;
};

class CameraOrtho : public Camera {
public:
    CameraOrtho();

    // The visible box in eye space: left, right, bottom, top, near and far (distances along -Z).
    void setOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane);

    glm::mat4 getProjectionMatrix() const override;

private:
    float mLeft = -1.0f, mRight = 1.0f, mBottom = -1.0f, mTop = 1.0f, mNear = 0.1f, mFar = 1000.0f;
};

} // namespace kit
