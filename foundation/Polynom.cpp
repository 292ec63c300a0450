/*
 * Does arithmetic on coefficient vectors in which the index is the power of x. findRoots builds on
 * these operators: for a cubic it substitutes a shifted variable by multiplying and adding small
 * polynomials, then applies Cardano's formula to the result.
 */
#include "foundation/Polynom.h"

#include "foundation/Log.h"

#include <cmath>
#include <complex>

namespace vesk::tyr3
{
float Polynom::evaluate(float x) const
{
    if (coefficients.empty()) return x;
    float r = coefficients.back();
    // For {-6, 11, -6, 1} at x = 2, r runs 1, -4, 3, 0, so 2 is a root.
    for (std::size_t i = coefficients.size() - 1; i-- > 0;)
        r = r * x + coefficients[i];
    return r;
}

Polynom Polynom::operator*(float factor) const
{
    Polynom r(*this);
    for (float& c : r.coefficients)
        c *= factor;
    return r;
}

Polynom& Polynom::operator*=(const Polynom& other)
{
    if (coefficients.empty() || other.coefficients.empty())
    {
        coefficients.clear();
        return *this;
    }
    // The product is gathered in a separate vector because both factors are still being read, and
    // other may be this same object.
    std::vector<float> r(coefficients.size() + other.coefficients.size() - 1, 0.0f);
    for (std::size_t i = 0; i < coefficients.size(); ++i)
        for (std::size_t j = 0; j < other.coefficients.size(); ++j)
            r[i + j] += coefficients[i] * other.coefficients[j];
    coefficients = std::move(r);
    return *this;
}

Polynom Polynom::operator+(const Polynom& other) const
{
    Polynom r(*this);
    if (r.coefficients.size() < other.coefficients.size())
        r.coefficients.resize(other.coefficients.size(), 0.0f);
    for (std::size_t i = 0; i < other.coefficients.size(); ++i)
        r.coefficients[i] += other.coefficients[i];
    return r;
}

Polynom Polynom::derivative() const
{
    if (coefficients.size() <= 1) return Polynom{0.0f};
    Polynom r;
    r.coefficients.resize(coefficients.size() - 1);
    for (std::size_t i = 1; i < coefficients.size(); ++i)
        r.coefficients[i - 1] = coefficients[i] * float(i);
    return r;
}

bool Polynom::findRoots(std::vector<float>& roots) const
{
    const std::vector<float>& c = coefficients;
    std::size_t d = 0;
    // Finds the highest power whose coefficient is not exactly zero. An empty or all-zero
    // polynomial ends as degree 0 and yields no roots.
    for (std::size_t i = c.size(); i-- > 0;)
        if (c[i] != 0.0f)
        {
            d = i;
            break;
        }
    switch (d)
    {
    case 0:
        return true;
    case 1:
        roots.push_back((-1.0f / c[1]) * c[0]);
        return true;
    case 2:
    {
        float disc = c[1] * c[1] - (c[2] * c[0]) * 4.0f;
        if (disc < 0.0f) return true;
        // A discriminant this close to zero counts as a double root, which is appended once.
        if (disc < 0.00001f)
        {
            roots.push_back((-1.0f / (2.0f * c[2])) * c[1]);
            return true;
        }
        float s = std::sqrt(disc);
        roots.push_back((-c[1] - s) / (2.0f * c[2]));
        roots.push_back((s - c[1]) / (2.0f * c[2]));
        return true;
    }
    case 3:
        break;
    default:
        KV_LOG_ERROR << "Polynom::findRoots() unhandled polynom degree " << d;
        return false;
    }

    // Cardano: shift x = t + h to remove the t^2 term, normalise, solve t^3 + p t + q.
    float h = (-1.0f / (c[3] * 3.0f)) * c[2];
    Polynom l{h, 1.0f};
    Polynom l2 = l;
    l2 *= l;
    Polynom l3 = l2;
    l3 *= l;
    // l, l2 and l3 are the powers of t + h, so this sum is the cubic rewritten in t. For {-6, 11,
    // -6, 1}, h is 2 and the result is t^3 - t, giving p = -1 and q = 0.
    Polynom q3 = Polynom{c[0]} + l * c[1] + l2 * c[2] + l3 * c[3];
    q3 *= Polynom{1.0f / q3[3]};
    float p = q3[1], q = q3[0];
    float a = p * 0.33333334f;
    float halfQ = q * 0.5f;
    float disc = halfQ * halfQ + a * a * a;

    // A positive discriminant means one real root. Otherwise three values are appended, repeated
    // roots included.
    if (disc > 1e-10f)
    {
        const double third = double(0.33333334f);
        float s = std::sqrt(disc);
        float A = -q / 2.0f + s, B = -q / 2.0f - s;
        // std::pow gives NaN for a negative base with a fractional exponent, so the root is taken
        // of the magnitude and the sign put back.
        float u = A >= 0.0f ? float(std::pow(double(A), third)) : -float(std::pow(double(-A), third));
        float v = B >= 0.0f ? float(std::pow(double(B), third)) : -float(std::pow(double(-B), third));
        roots.push_back(l.evaluate(u + v));
        return true;
    }

    using C = std::complex<float>;
    C z(-q / 2.0f, 0.0f);
    C w = std::sqrt(C(disc, 0.0f));
    C A = z + w, B = z - w;
    // With disc negative, A and B are conjugates and share their real part, so both take the same
    // branch and u and v stay conjugates. The imaginary parts then cancel in t1 to t3, up to
    // rounding. The example above yields about 3, 2 and 1, in that order.
    C u = A.real() >= 0.0f ? std::pow(A, 0.33333334f) : -std::pow(-A, 0.33333334f);
    C v = B.real() >= 0.0f ? std::pow(B, 0.33333334f) : -std::pow(-B, 0.33333334f);
    C j(0.0f, float(std::sqrt(3.0)));
    C sum = u + v, diff = u - v;
    C t1 = sum;
    C t2 = -sum / 2.0f - diff / 2.0f * j;
    C t3 = -sum / 2.0f + diff / 2.0f * j;
    roots.push_back(h + t1.real());
    roots.push_back(h + t2.real());
    roots.push_back(h + t3.real());
    return true;
}
} // namespace vesk::tyr3
