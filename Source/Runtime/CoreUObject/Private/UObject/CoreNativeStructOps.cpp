// The native operations of the object system's core structs, described by their layouts: the
// math types are runs of 32-bit floats (or ints), the date and span types one 64-bit tick count,
// the GUID four 32-bit words. One table class answers every query from a mask of slot numbers.
#include "Misc/DateTime.h"
#include "Misc/Guid.h"
#include "Misc/Timespan.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeStructOps.h"

#include <cmath>

namespace CoreNativeStructOps {

// The query slots as mask bits.
enum ESlotBit : uint32 {
    ConstructionTrivial = 1u << 1,
    ZeroConstructible = 1u << 2,
    NeedsDestruction = 1u << 4,
    CustomSerializer = 1u << 6,
    CustomNetSerializer = 1u << 10,
    PlainData = 1u << 14,
    NativeCopy = 1u << 15,
    NativeIdentical = 1u << 17,
    NativeExport = 1u << 19,
    NativeImport = 1u << 21,
};

using FConstructFn = void (*)(float* Value);
using FNetSerializeFn = void (*)(FArchive& Ar, float* Value, bool& bOutSuccess);
enum class ETextForm { None, Guid, DateTime, Timespan };

class FCoreStructOps : public FNativeStructOps {
public:
    FCoreStructOps(int32 InSize, int32 InAlignment, uint32 InSlots, FConstructFn InConstruct = nullptr,
                   FNetSerializeFn InNet = nullptr, ETextForm InText = ETextForm::None)
        : FNativeStructOps(InSize, InAlignment), Slots(InSlots), Construct(InConstruct), Net(InNet), Text(InText) {}

    bool IsConstructionTrivial() const override { return Slots & ConstructionTrivial; }
    bool IsZeroConstructible() const override { return Slots & ZeroConstructible; }
    void ConstructValue(void* Dest) const override {
        if (Dest == nullptr) return;
        FMemoryOps::Memzero(Dest, SIZE_T(GetSize()));
        if (Construct) Construct(static_cast<float*>(Dest));
    }
    bool NeedsDestruction() const override { return Slots & CoreNativeStructOps::NeedsDestruction; }
    bool HasCustomSerializer() const override { return Slots & CustomSerializer; }
    // The tick count of the date and span types.
    bool SerializeValue(FArchive& Ar, void* Data) const override {
        Ar << *static_cast<int64*>(Data);
        return true;
    }
    bool HasCustomNetSerializer() const override { return Slots & CustomNetSerializer; }
    bool NetSerializeValue(FArchive& Ar, UPackageMap*, bool& bOutSuccess, void* Data) const override {
        if (Net == nullptr) return false;
        Net(Ar, static_cast<float*>(Data), bOutSuccess);
        return true;
    }
    bool IsPlainData() const override { return Slots & PlainData; }
    bool HasNativeCopy() const override { return Slots & NativeCopy; }
    bool CopyValue(void* Dest, const void* Src, int32 Count) const override {
        for (int32 Index = 0; Index < Count; ++Index) static_cast<int64*>(Dest)[Index] = static_cast<const int64*>(Src)[Index];
        return true;
    }
    bool HasNativeIdentical() const override { return Slots & NativeIdentical; }
    bool IdenticalValue(const void* A, const void* B, uint32, bool& bOutResult) const override {
        if (!(Slots & NativeIdentical)) return FNativeStructOps::IdenticalValue(A, B, 0, bOutResult);
        bOutResult = B != nullptr && *static_cast<const int64*>(A) == *static_cast<const int64*>(B);
        return true;
    }
    bool HasNativeExportTextItem() const override { return Slots & NativeExport; }
    bool ExportTextItem(FString& ValueStr, const void* PropertyValue, const void*, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const override {
        switch (Text) {
        case ETextForm::Guid: {
            const FGuid& Value = *static_cast<const FGuid*>(PropertyValue);
            return Value.ExportTextItem(ValueStr, Value, Parent, PortFlags, ExportRootScope);
        }
        case ETextForm::DateTime: {
            const FDateTime& Value = *static_cast<const FDateTime*>(PropertyValue);
            return Value.ExportTextItem(ValueStr, Value, Parent, PortFlags, ExportRootScope);
        }
        case ETextForm::Timespan: {
            const FTimespan& Value = *static_cast<const FTimespan*>(PropertyValue);
            return Value.ExportTextItem(ValueStr, Value, Parent, PortFlags, ExportRootScope);
        }
        default: return false;
        }
    }
    bool HasNativeImportTextItem() const override { return Slots & NativeImport; }
    bool ImportTextItem(const TCHAR*& Buffer, void* Data, int32 PortFlags, UObject* OwnerObject,
                        FOutputDevice* ErrorText) const override {
        if (!(Slots & NativeImport)) return false;
        if (Text == ETextForm::Guid) return static_cast<FGuid*>(Data)->ImportTextItem(Buffer, PortFlags, OwnerObject, ErrorText);
        if (Text == ETextForm::DateTime) return static_cast<FDateTime*>(Data)->ImportTextItem(Buffer, PortFlags, OwnerObject, ErrorText);
        return false;
    }

private:
    uint32 Slots;
    FConstructFn Construct;
    FNetSerializeFn Net;
    ETextForm Text;
};

void NetFloats(FArchive& Ar, float* Value, int32 Count) {
    for (int32 Index = 0; Index < Count; ++Index) Ar << Value[Index];
}

// Each component rounded to the nearest integer (halves upward) as a 16-bit integer.
void NetPlane(FArchive& Ar, float* Value, bool&) {
    for (int32 Index = 0; Index < 4; ++Index) {
        int16 Short = Ar.IsLoading() ? 0 : int16(std::floor(Value[Index] + 0.5f));
        Ar << Short;
        if (Ar.IsLoading()) Value[Index] = float(Short);
    }
}

// Pitch, yaw, roll as 16-bit fractions of a turn, each behind a bit telling whether it is
// non-zero; received angles come back in [0, 360).
void NetRotator(FArchive& Ar, float* Value, bool& bOutSuccess) {
    for (int32 Index = 0; Index < 3; ++Index) {
        uint16 Short = Ar.IsLoading() ? 0 : uint16(int32(std::round(Value[Index] * 65536.f / 360.f)) & 0xFFFF);
        uint8 bNonZero = Short != 0 ? 1 : 0;
        Ar.SerializeBits(&bNonZero, 1);
        if (bNonZero) {
            Ar << Short;
        } else {
            Short = 0;
        }
        if (Ar.IsLoading()) Value[Index] = float(Short) * 360.f / 65536.f;
    }
    bOutSuccess = true;
}

// X, Y, Z of the normalised quaternion with W made non-negative; W is rebuilt on receipt.
void NetQuat(FArchive& Ar, float* Value, bool& bOutSuccess) {
    float& X = Value[0];
    float& Y = Value[1];
    float& Z = Value[2];
    float& W = Value[3];
    if (!Ar.IsLoading()) {
        float Q[4] = {X, Y, Z, W};
        const float SquareSum = Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3];
        if (SquareSum > 1e-8f) {
            const float Scale = 1.f / std::sqrt(SquareSum);
            for (float& C : Q) C *= Scale;
        } else {
            Q[0] = Q[1] = Q[2] = 0.f;
            Q[3] = 1.f;
        }
        if (Q[3] < 0.f) {
            for (float& C : Q) C = -C;
        }
        Ar << Q[0] << Q[1] << Q[2];
    } else {
        Ar << X << Y << Z;
        const float XYZSquared = X * X + Y * Y + Z * Z;
        const float WSquared = 1.f - XYZSquared;
        if (WSquared >= 0.f) {
            W = std::sqrt(WSquared);
        } else {
            W = 0.f;
            const float Scale = 1.f / std::sqrt(XYZSquared);
            X *= Scale;
            Y *= Scale;
            Z *= Scale;
        }
    }
    bOutSuccess = true;
}

void ConstructQuat(float* Value) { Value[3] = 1.f; }
void ConstructTransform(float* Value) {
    Value[3] = 1.f;                           // rotation (0, 0, 0, 1)
    Value[8] = Value[9] = Value[10] = 1.f;    // scale (1, 1, 1) after the translation's 16 bytes
}
void ConstructOrientedBox(float* Value) {
    // Centre, then the three axes, then the three extents.
    Value[3] = Value[7] = Value[11] = 1.f;
    Value[12] = Value[13] = Value[14] = 1.f;
}

} // namespace CoreNativeStructOps

void RegisterCoreNativeStructOps() {
    // Once per process: registering again would destroy operations that built structs hold.
    static bool bRegistered = false;
    if (bRegistered) return;
    bRegistered = true;
    using namespace CoreNativeStructOps;
    using F = FCoreStructOps;
    auto Register = [](const TCHAR* Name, FNativeStructOps* Ops) { DeferNativeStructOps(FName(Name), Ops); };
    constexpr uint32 ZeroPlainNet = ConstructionTrivial | ZeroConstructible | CustomNetSerializer | PlainData;
    constexpr uint32 ZeroNeedsDestruction = ConstructionTrivial | ZeroConstructible | NeedsDestruction;
    constexpr uint32 ZeroPlain = ConstructionTrivial | ZeroConstructible | PlainData;
    constexpr uint32 Ticks = ZeroConstructible | NeedsDestruction | CustomSerializer | NativeCopy | NativeIdentical | NativeExport;
    Register(u"Vector", new F(12, 4, ZeroPlainNet, nullptr, [](FArchive& Ar, float* V, bool&) { NetFloats(Ar, V, 3); }));
    Register(u"Vector2D", new F(8, 4, ZeroPlainNet, nullptr, [](FArchive& Ar, float* V, bool&) { NetFloats(Ar, V, 2); }));
    Register(u"Vector4", new F(16, 16, ZeroNeedsDestruction));
    Register(u"Plane", new F(16, 16, ZeroPlainNet, nullptr, &NetPlane));
    Register(u"Rotator", new F(12, 4, ZeroPlainNet, nullptr, &NetRotator));
    Register(u"Quat", new F(16, 16, ConstructionTrivial | CustomNetSerializer | PlainData, &ConstructQuat, &NetQuat));
    Register(u"Transform", new F(48, 16, PlainData, &ConstructTransform));
    Register(u"Matrix", new F(64, 16, ZeroPlain));
    Register(u"Box", new F(28, 4, ZeroPlain));
    Register(u"BoxSphereBounds", new F(28, 4, ZeroNeedsDestruction));
    Register(u"OrientedBox", new F(60, 4, NeedsDestruction, &ConstructOrientedBox));
    // The registry owns and may replace each object, so types with identical tables get one
    // object each rather than a shared one.
    Register(u"Sphere", new F(16, 4, ZeroNeedsDestruction));
    Register(u"IntPoint", new F(8, 4, ZeroNeedsDestruction));
    Register(u"RandomStream", new F(8, 4, ZeroNeedsDestruction));
    Register(u"IntRect", new F(16, 4, ZeroConstructible | NeedsDestruction));
    Register(u"TwoVectors", new F(24, 4, ZeroConstructible | NeedsDestruction));
    Register(u"LinearColor", new F(16, 4, ZeroPlain));
    Register(u"Color", new F(4, 4, ZeroPlain));
    Register(u"Guid", new F(16, 4, ZeroConstructible | NeedsDestruction | NativeExport | NativeImport, nullptr, nullptr, ETextForm::Guid));
    Register(u"DateTime", new F(8, 8, Ticks | NativeImport, nullptr, nullptr, ETextForm::DateTime));
    Register(u"Timespan", new F(8, 8, Ticks, nullptr, nullptr, ETextForm::Timespan));
}
