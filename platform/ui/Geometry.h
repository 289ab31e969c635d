// Points, sizes, rectangles, insets and transforms of the view layer, all in
// points (the screen's scale turns them into pixels only when drawing).
// Rect keeps its origin and size as given: a negative size is not normalised.
#pragma once

#include <algorithm>
#include <cmath>

namespace ui {

// Small value types for layout and drawing arithmetic; operations return new values and leave
// their operands alone. A rectangle stores an origin and a size and derives its edges on request.
// Transforms come from static factories, are chained with concat in the order they should act, and
// are then applied to points; the 3D one takes a point at z = 0 and divides by w. Comparisons are
// exact, so two results that differ only by rounding are unequal.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

// With a negative width, maxX() lies left of minX(); such a rectangle contains no point and counts
// as empty.
struct Rect {
    Point origin;
    Size size;

    Rect() = default;
    Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }
    Rect(Point o, Size s)
        : origin(o)
        , size(s)
    {
    }

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const { return size.width; }
    double height() const { return size.height; }
    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    Point center() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

    // The left and top edges are inside, the right and bottom ones are not, so neighbours never
    // share a point: x = 10 is outside a rectangle spanning 0 to 10 and inside one spanning 10 to
    // 20.
    bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    Rect intersection(const Rect& r) const
    {
        double x0 = std::max(minX(), r.minX()), y0 = std::max(minY(), r.minY());
        double x1 = std::min(maxX(), r.maxX()), y1 = std::min(maxY(), r.maxY());
        // Rectangles that merely touch do not intersect. The result is then the zero rectangle at
        // the origin, not an empty one at the place of contact.
        if (x1 <= x0 || y1 <= y0)
            return {};
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    Rect unionWith(const Rect& r) const
    {
        // An empty rectangle adds nothing, not even its position; otherwise a default Rect would
        // stretch the union to the origin. If both are empty, the argument is returned.
        if (isEmpty())
            return r;
        if (r.isEmpty())
            return *this;
        // For example, {0, 0, 10, 10} and {20, 5, 10, 10} give {0, 0, 30, 15}, gap included.
        double x0 = std::min(minX(), r.minX()), y0 = std::min(minY(), r.minY());
        return { x0, y0, std::max(maxX(), r.maxX()) - x0, std::max(maxY(), r.maxY()) - y0 };
    }
    Rect offsetBy(double dx, double dy) const
    {
        return { origin.x + dx, origin.y + dy, size.width, size.height };
    }
    Rect insetBy(double dx, double dy) const
    {
        // The inset applies on both sides, hence twice the amount off the size; negative values
        // grow the rectangle. Insetting a width of 10 by 6 leaves -2, which isEmpty() reports.
        return { origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy };
    }
    Rect inset(const EdgeInsets& e) const
    {
        return { origin.x + e.left, origin.y + e.top, size.width - e.left - e.right,
            size.height - e.top - e.bottom };
    }
    bool operator==(const Rect&) const = default;
};

// A 2D affine transform; (x', y') = (a x + c y + tx, b x + d y + ty).
struct AffineTransform {
    // The defaults form the identity, and the factories fill the members by position, so this
    // order must stay.
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }
    static AffineTransform translation(double x, double y) { return { 1, 0, 0, 1, x, y }; }
    static AffineTransform scale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform rotation(double radians)
    {
        double s = std::sin(radians), c = std::cos(radians);
        // A quarter turn takes (1, 0) to (0, 1), up to rounding, which is clockwise where y points
        // down.
        return { c, s, -s, c, 0, 0 };
    }
    bool isIdentity() const { return *this == AffineTransform {}; }
    // This transform followed by `then`.
    AffineTransform concat(const AffineTransform& t) const
    {
        // Order matters: scaling by 2 and then moving by 10 takes x = 3 to 16, while moving first
        // takes it to 26.
        return { a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
            tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty };
    }
    AffineTransform inverted() const
    {
        double det = a * d - b * c;
        // A zero determinant flattens the plane and has no inverse; the transform comes back
        // unchanged, so callers cannot tell this case from the result alone.
        if (det == 0)
            return *this;
        // Scaling by 2 and moving x by 10 has determinant 4 and inverts to scale 0.5 with tx = -20
        // / 4 = -5, so 16 returns to 3.
        return { d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det };
    }
    Point apply(Point p) const { return { a * p.x + c * p.y + tx, b * p.x + d * p.y + ty }; }
    Rect apply(const Rect& r) const
    {
        // All four corners are needed, since rotation or mirroring can make any of them the
        // extreme one. The result is the upright bounding box: a 10 by 10 square turned by 45
        // degrees gives one about 14.14 wide.
        Point p[4] = { apply(r.origin), apply(Point { r.maxX(), r.minY() }),
            apply(Point { r.minX(), r.maxY() }), apply(Point { r.maxX(), r.maxY() }) };
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (auto& q : p) {
            x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
        }
        return { x0, y0, x1 - x0, y1 - y0 };
    }
    bool operator==(const AffineTransform&) const = default;
};

// A 4x4 transform in row-vector convention (p' = p * M), with perspective in
// m34 (-1/eyeDistance), for the page and book-opening transitions.
struct Transform3D {
    // Translation sits in the last row and the perspective terms in the last column, as row
    // vectors require.
    double m[4][4] = { { 1, 0, 0, 0 }, { 0, 1, 0, 0 }, { 0, 0, 1, 0 }, { 0, 0, 0, 1 } };

    static Transform3D identity() { return {}; }
    static Transform3D translation(double x, double y, double z)
    {
        Transform3D t;
        t.m[3][0] = x, t.m[3][1] = y, t.m[3][2] = z;
        return t;
    }
    static Transform3D scale(double x, double y, double z)
    {
        Transform3D t;
        t.m[0][0] = x, t.m[1][1] = y, t.m[2][2] = z;
        return t;
    }
    // Rotation about the axis (x, y, z), right-handed.
    static Transform3D rotation(double radians, double x, double y, double z)
    {
        double len = std::sqrt(x * x + y * y + z * z);
        Transform3D t;
        // An axis of zero length has no direction, so the result is the identity and the division
        // below is avoided.
        if (len == 0)
            return t;
        x /= len, y /= len, z /= len;
        double c = std::cos(radians), s = std::sin(radians), k = 1 - c;
        // Rodrigues' formula, laid out for row vectors. About (0, 0, 1) the upper left block
        // becomes c, s, -s, c, the same as AffineTransform::rotation.
        t.m[0][0] = c + k * x * x, t.m[0][1] = k * x * y + s * z, t.m[0][2] = k * x * z - s * y;
        t.m[1][0] = k * x * y - s * z, t.m[1][1] = c + k * y * y, t.m[1][2] = k * y * z + s * x;
        t.m[2][0] = k * x * z + s * y, t.m[2][1] = k * y * z - s * x, t.m[2][2] = c + k * z * z;
        return t;
    }
    static Transform3D perspective(double eyeDistance)
    {
        Transform3D t;
        // This term multiplies z, so alone it leaves the z = 0 plane as it is; it shows once an
        // earlier transform has given points depth. A distance of 0 means no perspective.
        t.m[2][3] = eyeDistance != 0 ? -1 / eyeDistance : 0;
        return t;
    }
    static Transform3D fromAffine(const AffineTransform& a)
    {
        Transform3D t;
        t.m[0][0] = a.a, t.m[0][1] = a.b, t.m[1][0] = a.c, t.m[1][1] = a.d, t.m[3][0] = a.tx,
        t.m[3][1] = a.ty;
        return t;
    }
    // This transform followed by `then`.
    Transform3D concat(const Transform3D& then) const
    {
        // The product goes into a separate matrix, because each row of this one is read for four
        // results.
        Transform3D r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < 4; ++k)
                    s += m[i][k] * then.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
    bool isIdentity() const { return *this == Transform3D {}; }
    // True when the transform maps the z = 0 plane without perspective.
    bool isAffine() const { return m[0][3] == 0 && m[1][3] == 0 && m[3][3] == 1; }
    // Drops the depth and perspective terms, so it matches the full transform on the z = 0 plane
    // only when isAffine() is true.
    AffineTransform affine() const { return { m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1] }; }
    // Whether a point of the z = 0 plane lands in front of the eye.
    bool inFront(Point p) const { return p.x * m[0][3] + p.y * m[1][3] + m[3][3] > 0; }
    // Projects a point of the z = 0 plane.
    Point apply(Point p) const
    {
        // The third row is left out because z is 0.
        double x = p.x * m[0][0] + p.y * m[1][0] + m[3][0];
        double y = p.x * m[0][1] + p.y * m[1][1] + m[3][1];
        double w = p.x * m[0][3] + p.y * m[1][3] + m[3][3];
        // Such a point has no finite projection, so the undivided coordinates are returned.
        // Otherwise, moving z by 100 before perspective(500) gives w = 1 - 100 / 500 = 0.8, and x
        // = 40 lands at 50.
        if (w == 0)
            return { x, y };
        return { x / w, y / w };
    }
    bool operator==(const Transform3D& o) const
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (m[i][j] != o.m[i][j])
                    return false;
        return true;
    }
};

} // namespace ui
