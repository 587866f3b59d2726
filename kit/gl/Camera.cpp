// Camera view and projection matrices. See Camera.h.
#include "kit/gl/Camera.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace kit {

void Camera::lookAt(const glm::vec3& target) {
    glm::vec3 d = target - mEye;
    // A target at the eye itself has no direction, so the previous view direction is kept;
    // normalising that zero vector would give NaNs.
    if (glm::dot(d, d) > 0.0f)
        mViewDirection = glm::normalize(d);
}

void Camera::lookAt(const glm::vec3& eye, const glm::vec3& target) {
    mEye = eye;
    // The eye is stored first because the one-argument lookAt measures the direction from mEye.
    lookAt(target);
}

glm::mat4 Camera::getViewMatrix() const {
    // Looking straight along the up vector leaves the roll undefined; pick -Z (or +Z) as the screen's up.
    glm::vec3 up = mWorldUp;
    // A cosine above 0.9999 means the view is within about 0.8 degrees of straight up or down.
    if (std::abs(glm::dot(mViewDirection, mWorldUp)) > 0.9999f)
        up = glm::vec3(0.0f, 0.0f, mViewDirection.y > 0.0f ? 1.0f : -1.0f);
    return glm::lookAt(mEye, mEye + mViewDirection, up);
}

CameraPersp::CameraPersp() {
    lookAt(glm::vec3(28.0f, 21.0f, 28.0f), glm::vec3(0.0f));
}

CameraPersp::CameraPersp(int pixelWidth, int pixelHeight, float fovDegrees, float nearPlane, float farPlane) {
    const float eyeX = static_cast<float>(pixelWidth) / 2.0f, eyeY = static_cast<float>(pixelHeight) / 2.0f;
    // The distance at which half the vertical field of view spans half the height: height 600 at
    // 60 degrees gives 300 / tan(30°) ≈ 519.6 units.
    const float distance = eyeY / std::tan(glm::radians(fovDegrees) / 2.0f);
    setPerspective(fovDegrees, static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight), nearPlane, farPlane);
    lookAt(glm::vec3(eyeX, eyeY, distance), glm::vec3(eyeX, eyeY, 0.0f));
}

void CameraPersp::setPerspective(float verticalFovDegrees, float aspectRatio, float nearPlane, float farPlane) {
    mFov = verticalFovDegrees;
    mAspect = aspectRatio;
    mNear = nearPlane;
    mFar = farPlane;
}

glm::mat4 CameraPersp::getProjectionMatrix() const {
    // glm::perspective takes radians, while mFov is kept in degrees.
    return glm::perspective(glm::radians(mFov), mAspect, mNear, mFar);
}

CameraOrtho::CameraOrtho() {
    lookAt(glm::vec3(0.0f, 0.0f, 0.1f), glm::vec3(0.0f));
}

void CameraOrtho::setOrtho(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
    mLeft = left;
    mRight = right;
    mBottom = bottom;
    mTop = top;
    mNear = nearPlane;
    mFar = farPlane;
}

glm::mat4 CameraOrtho::getProjectionMatrix() const {
    return glm::ortho(mLeft, mRight, mBottom, mTop, mNear, mFar);
}

} // namespace kit
