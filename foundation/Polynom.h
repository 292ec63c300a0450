// Polynomials in one variable with float coefficients (lowest power first), with the
// arithmetic the spline curves need and a closed-form root finder up to degree three.
//
//   Polynom p{-6, 11, -6, 1};          // (x-1)(x-2)(x-3)
//   std::vector<float> roots; p.findRoots(roots);
#pragma once

#include <initializer_list>
#include <vector>

namespace vesk::tyr3
{
class Polynom
{
public:
    Polynom() = default;
    Polynom(std::initializer_list<float> c) : coefficients(c) {}
    explicit Polynom(std::vector<float> c) : coefficients(std::move(c)) {}

    // Horner's rule from the highest coefficient down; no coefficients gives x itself.
    float evaluate(float x) const;
    // Every coefficient times factor.
    Polynom operator*(float factor) const;
    // The product; n + m - 1 coefficients (empty when either factor is empty).
    Polynom& operator*=(const Polynom& other);
    // Coefficient-wise sum, the shorter operand padded with zeros.
    Polynom operator+(const Polynom& other) const;
    // Coefficient i times i, shifted down; a constant gives {0}.
    Polynom derivative() const;

    // Appends the real roots (degree up to 3, exact zero leading coefficients lower the
    // degree); above degree 3 appends nothing, logs, and answers false.
    bool findRoots(std::vector<float>& roots) const;

    std::size_t size() const { return coefficients.size(); }
    float operator[](std::size_t i) const { return coefficients[i]; }
    float& operator[](std::size_t i) { return coefficients[i]; }

    std::vector<float> coefficients;
};
} // namespace vesk::tyr3
