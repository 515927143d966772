// Physics-engine stand-in: the basic types every part of it shares (numbers, vectors, poses,
// filter data, flags, errors, byte streams, tasks). The stand-in simulates over Bullet; nothing
// here exposes Bullet. Coordinates are right-handed with Z up; lengths are in the caller's
// units, whose typical object size is the tolerance scale's Length (see PxPhysics.h).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physx {

using PxU8 = uint8_t;
using PxU16 = uint16_t;
using PxU32 = uint32_t;
using PxU64 = uint64_t;
using PxI16 = int16_t;
using PxI32 = int32_t;
using PxReal = float;
using PxF32 = float;

// Version value the engine passes when creating the foundation and the SDK.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030300u;
constexpr PxReal PX_MAX_F32 = 3.40282347e+38f;

inline bool PxIsFinite(PxReal Value) { return std::isfinite(Value); }

struct PxVec3 {
    PxReal x = 0, y = 0, z = 0;
    PxVec3() = default;
    PxVec3(PxReal X, PxReal Y, PxReal Z) : x(X), y(Y), z(Z) {}
    explicit PxVec3(PxReal All) : x(All), y(All), z(All) {}
    PxVec3 operator+(const PxVec3& O) const { return {x + O.x, y + O.y, z + O.z}; }
    PxVec3 operator-(const PxVec3& O) const { return {x - O.x, y - O.y, z - O.z}; }
    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator*(PxReal S) const { return {x * S, y * S, z * S}; }
    PxVec3& operator+=(const PxVec3& O) { x += O.x; y += O.y; z += O.z; return *this; }
    PxReal dot(const PxVec3& O) const { return x * O.x + y * O.y + z * O.z; }
    PxVec3 cross(const PxVec3& O) const { return {y * O.z - z * O.y, z * O.x - x * O.z, x * O.y - y * O.x}; }
    PxReal magnitude() const { return std::sqrt(dot(*this)); }
    PxReal magnitudeSquared() const { return dot(*this); }
    PxVec3 getNormalized() const { const PxReal M = magnitude(); return M > 0 ? *this * (1.0f / M) : PxVec3(); }
    bool isFinite() const { return PxIsFinite(x) && PxIsFinite(y) && PxIsFinite(z); }
};

// Unit quaternion (x, y, z imaginary, w real).
struct PxQuat {
    PxReal x = 0, y = 0, z = 0, w = 1;
    PxQuat() = default;
    PxQuat(PxReal X, PxReal Y, PxReal Z, PxReal W) : x(X), y(Y), z(Z), w(W) {}
    // Rotation of Angle radians about the unit vector Axis.
    PxQuat(PxReal Angle, const PxVec3& Axis) {
        const PxReal S = std::sin(Angle * 0.5f);
        x = Axis.x * S; y = Axis.y * S; z = Axis.z * S; w = std::cos(Angle * 0.5f);
    }
    PxQuat operator*(const PxQuat& Q) const {
        return {w * Q.x + Q.w * x + y * Q.z - Q.y * z, w * Q.y + Q.w * y + z * Q.x - Q.z * x,
                w * Q.z + Q.w * z + x * Q.y - Q.x * y, w * Q.w - x * Q.x - y * Q.y - z * Q.z};
    }
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
    PxVec3 rotate(const PxVec3& V) const {
        const PxVec3 Q(x, y, z);
        const PxVec3 T = Q.cross(V) * 2.0f;
        return V + T * w + Q.cross(T);
    }
    PxVec3 rotateInv(const PxVec3& V) const { return getConjugate().rotate(V); }
    bool isFinite() const { return PxIsFinite(x) && PxIsFinite(y) && PxIsFinite(z) && PxIsFinite(w); }
    // Finite and of length 1 within 1e-3 (the tolerance the SDK applies to poses).
    bool isSane() const { return isFinite() && std::fabs(x * x + y * y + z * z + w * w - 1.0f) < 1e-3f; }
};

// A rigid pose: rotation q then translation p.
struct PxTransform {
    PxVec3 p;
    PxQuat q;
    PxTransform() = default;
    explicit PxTransform(const PxVec3& P) : p(P) {}
    explicit PxTransform(const PxQuat& Q) : q(Q) {}
    PxTransform(const PxVec3& P, const PxQuat& Q) : p(P), q(Q) {}
    PxTransform transform(const PxTransform& Local) const { return {q.rotate(Local.p) + p, q * Local.q}; }
    PxVec3 transform(const PxVec3& V) const { return q.rotate(V) + p; }
    PxTransform getInverse() const { return {q.rotateInv(-p), q.getConjugate()}; }
    bool isValid() const { return p.isFinite() && q.isSane(); }
};

struct PxBounds3 {
    PxVec3 minimum, maximum;
    bool isEmpty() const { return minimum.x > maximum.x; }
};

// Four 32-bit words a shape carries for simulation filtering and for scene queries; their
// meaning belongs to the filter shader and the query filter of the caller.
struct PxFilterData {
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    PxFilterData() = default;
    PxFilterData(PxU32 W0, PxU32 W1, PxU32 W2, PxU32 W3) : word0(W0), word1(W1), word2(W2), word3(W3) {}
};

// --- Errors ----------------------------------------------------------------------------------

struct PxErrorCode {
    enum Enum : PxU32 {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
    };
};

// Receives every error and warning of the stand-in; called on the thread that made the faulty
// call (or that steps the scene). Message, File and the call's strings live only for the call.
class PxErrorCallback {
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum Code, const char* Message, const char* File, int Line) = 0;
};

// --- Byte streams ----------------------------------------------------------------------------

class PxOutputStream {
public:
    virtual ~PxOutputStream() = default;
    // Returns the number of bytes written.
    virtual PxU32 write(const void* Source, PxU32 Count) = 0;
};

class PxInputStream {
public:
    virtual ~PxInputStream() = default;
    // Returns the number of bytes read, fewer than Count at the end of the data.
    virtual PxU32 read(void* Dest, PxU32 Count) = 0;
};

// A growing byte buffer; the bytes stay owned by the stream.
class PxDefaultMemoryOutputStream : public PxOutputStream {
public:
    PxDefaultMemoryOutputStream() = default;
    ~PxDefaultMemoryOutputStream() override;
    PxDefaultMemoryOutputStream(const PxDefaultMemoryOutputStream&) = delete;
    PxDefaultMemoryOutputStream& operator=(const PxDefaultMemoryOutputStream&) = delete;
    PxU32 write(const void* Source, PxU32 Count) override;
    PxU32 getSize() const { return Size; }
    PxU8* getData() const { return Data; }

private:
    PxU8* Data = nullptr;
    PxU32 Size = 0;
    PxU32 Capacity = 0;
};

// Reads bytes the caller owns (they must outlive the stream). tell() is the count consumed so
// far, which is how a reader learns how far one cooked mesh reached in a longer block.
class PxDefaultMemoryInputData : public PxInputStream {
public:
    PxDefaultMemoryInputData(const PxU8* InData, PxU32 InLength) : Data(InData), Length(InLength) {}
    PxU32 read(void* Dest, PxU32 Count) override;
    PxU32 getLength() const { return Length; }
    void seek(PxU32 Offset) { Position = Offset < Length ? Offset : Length; }
    PxU32 tell() const { return Position; }

private:
    const PxU8* Data;
    PxU32 Length;
    PxU32 Position = 0;
};

// --- Tasks -----------------------------------------------------------------------------------

// The continuation a scene step completes: release() is called once, on the stepping thread,
// after the step's results are ready to fetch.
class PxBaseTask {
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void release() = 0;
};

} // namespace physx
