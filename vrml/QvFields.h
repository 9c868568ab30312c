// The field classes, one per VRML field type.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "vrml/QvField.h"
#include "vrml/QvSource.h"
#include "vrml/QvText.h"

// Reading and writing runs of reals, shared by the fields made of them.
bool QvReadFloats(QvSource* source, float* values, int count);
// Reads a string value, its heap buffer counted in the source's value bytes.
bool QvReadCountedString(QvSource* source, QvText& text);
void QvWriteSFFloats(std::ostream& out, const float* values, int count);
void QvWriteMFFloats(std::ostream& out, const float* values, int32_t num, int perValue);

// ---- single-value fields ----

class QvSFBool : public QvSingleField {
public:
    int32_t value = 0;  // 0 or 1
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

class QvSFLong : public QvSingleField {
public:
    int32_t value = 0;
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

class QvSFFloat : public QvSingleField {
public:
    float value = 0.0f;
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

// SFColor, SFVec2f and SFVec3f: N reals.
template <int N>
class QvSFFloats : public QvSingleField {
public:
    float value[N] = {};
    bool parseValue(QvSource* source) override { return QvReadFloats(source, value, N); }
    void writeValue(std::ostream& out) const override { QvWriteSFFloats(out, value, N); }
    void setValue(float a, float b, float c = 0.0f)
    {
        const float v[3] = {a, b, c};
        for (int i = 0; i < N; ++i)
            value[i] = v[i];
    }
};

class QvSFColor : public QvSFFloats<3> {
};
class QvSFVec2f : public QvSFFloats<2> {
};
class QvSFVec3f : public QvSFFloats<3> {
};

class QvSFRotation : public QvSingleField {
public:
    float axis[3] = {0.0f, 0.0f, 1.0f};
    float angle = 0.0f;
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

class QvSFMatrix : public QvSingleField {
public:
    float value[4][4] = {};  // in the order read
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

class QvSFString : public QvSingleField {
public:
    QvText value;
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

// An enumerated field. Its enumeration points into the class's field table
// and is not owned; a field made from a "fields" description has none and
// accepts any name.
class QvSFEnum : public QvSingleField {
public:
    int32_t value = 0;
    int32_t numEnums = 0;
    const int32_t* enumValues = nullptr;
    const QvNameRef* enumNames = nullptr;

    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
    bool findValue(const QvNameRef& name, int32_t& v) const;
    void setEnums(int32_t count, const int32_t* values, const QvNameRef* names)
    {
        numEnums = count;
        enumValues = values;
        enumNames = names;
    }
};

class QvSFBitMask : public QvSFEnum {
public:
    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

class QvSFImage : public QvSingleField {
public:
    // Largest pixel byte count an image may have; larger images fail the read.
    static constexpr int64_t kMaxBytes = int64_t(1) << 28;

    QvSFImage() = default;
    ~QvSFImage() override { delete[] bytes; }
    QvSFImage(const QvSFImage&) = delete;
    QvSFImage& operator=(const QvSFImage&) = delete;

    int16_t size[2] = {0, 0};  // width, height
    int32_t numComponents = 0;
    uint8_t* bytes = nullptr;  // width x height x components

    bool parseValue(QvSource* source) override;
    void writeValue(std::ostream& out) const override;
};

// ---- multiple-value fields ----

// Values of N components of type T, stored flat: value i is
// values[i * N] .. values[i * N + N - 1].
template <typename T, int N>
class QvMFieldOf : public QvMultiField {
public:
    T* values;

    QvMFieldOf() : values(allocate(1)), capacity(1) { construct(values, values + N); }
    ~QvMFieldOf() override
    {
        destroy(values, values + size_t(num) * N);
        ::operator delete(values);
    }
    QvMFieldOf(const QvMFieldOf&) = delete;
    QvMFieldOf& operator=(const QvMFieldOf&) = delete;

    void resize(int32_t n) override { reallocate(n > 0 ? n : 0, n > 0 ? n : 0, nullptr); }
    const T* valueAt(int32_t i) const { return values + size_t(i) * N; }
    T* valueAt(int32_t i) { return values + size_t(i) * N; }

protected:
    void growForList(QvSource* source, int32_t n) override
    {
        if (n <= capacity) {
            if (n > num)
                construct(values + size_t(num) * N, values + size_t(n) * N);
            else
                destroy(values + size_t(n) * N, values + size_t(num) * N);
            num = n;
            return;
        }
        int32_t grown = n < 4 ? 4 : (n > capacity * 2 ? n : capacity * 2);
        // Near the bound the list grows by what still fits rather than
        // doubling past it: a list that fits is read.
        if (source && grown > n) {
            const int64_t room = (source->valueLimit - source->valueBytes) / int64_t(sizeof(T) * N);
            if (room < grown)
                grown = room > n ? int32_t(room) : n;
        }
        reallocate(n, grown, source);
    }
    void trimToCount(QvSource* source) override
    {
        // A list that filled what the bound leaves keeps its spare room
        // rather than be refused for the copy a trim would make.
        if (capacity != num && (!source || arrayBytes(num) <= source->valueLimit - source->valueBytes))
            reallocate(num, num, source);
    }

private:
    static int64_t arrayBytes(int32_t count) { return QvSource::heapBytes(int64_t(count) * int64_t(sizeof(T) * N)); }

    // The array holds `capacity` values' room, of which the first `num`
    // values are made: the spare room of a growing list costs no
    // construction (nor, for texts, the touching of every page of it).
    static T* allocate(int32_t count)
    {
        return count > 0 ? static_cast<T*>(::operator new(size_t(count) * N * sizeof(T))) : nullptr;
    }
    static void construct(T* first, T* last)
    {
        for (; first < last; ++first)
            new (first) T();
    }
    static void destroy(T* first, T* last)
    {
        for (; first < last; ++first)
            first->~T();
    }

    // Makes an array of newCapacity values' room holding count values, the
    // leading ones moved over. With a source, the new array is counted
    // before it is made and the old one given back once it is gone.
    void reallocate(int32_t count, int32_t newCapacity, QvSource* source)
    {
        const int64_t bytes = arrayBytes(newCapacity);
        if (source)
            source->takeValueBytes(bytes);
        T* array = allocate(newCapacity);
        const size_t kept = size_t(count < num ? count : num) * N;
        for (size_t i = 0; i < kept; ++i)
            new (array + i) T(std::move(values[i]));
        construct(array + kept, array + size_t(count) * N);
        destroy(values, values + size_t(num) * N);
        ::operator delete(values);
        values = array;
        num = count;
        capacity = newCapacity;
        if (source) {
            source->giveValueBytes(charged);
            charged = uint32_t(bytes);
        }
    }

    int32_t capacity;
    // Bytes of the array taken from the source that read it (within the
    // value bound, so 32 bits hold them).
    uint32_t charged = 0;
    static_assert(QvSource::kMaxValueBytes < (int64_t(1) << 32), "a field's bytes fit in 32 bits");
};

class QvMFFloat : public QvMFieldOf<float, 1> {
public:
    bool parseValueAt(QvSource* source, int32_t index) override;
    void writeValue(std::ostream& out) const override;
};

class QvMFLong : public QvMFieldOf<int32_t, 1> {
public:
    bool parseValueAt(QvSource* source, int32_t index) override;
    void writeValue(std::ostream& out) const override;
};

template <int N>
class QvMFFloats : public QvMFieldOf<float, N> {
public:
    bool parseValueAt(QvSource* source, int32_t index) override
    {
        return QvReadFloats(source, this->valueAt(index), N);
    }
    void writeValue(std::ostream& out) const override { QvWriteMFFloats(out, this->values, this->num, N); }
    void setValue(int32_t i, float a, float b, float c = 0.0f)
    {
        const float v[3] = {a, b, c};
        for (int k = 0; k < N; ++k)
            this->valueAt(i)[k] = v[k];
    }
};

class QvMFColor : public QvMFFloats<3> {
};
class QvMFVec2f : public QvMFFloats<2> {
};
class QvMFVec3f : public QvMFFloats<3> {
};

class QvMFString : public QvMFieldOf<QvText, 1> {
public:
    bool parseValueAt(QvSource* source, int32_t index) override;
    void writeValue(std::ostream& out) const override;
};
