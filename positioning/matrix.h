#pragma once

#include <cstdio>

constexpr int kMatrixOrder = 20;

// A fixed 20 x 20 block of doubles, row-major. It stores no size: every operation is
// given the row and column counts (0 to 20) of the top-left block it works on and
// touches nothing outside it.
struct Matrix20 {
  double values[kMatrixOrder][kMatrixOrder];
};

// Writes "\n\n", then each element as " [%15.3lf] " with "\n" after the last column of
// each row. With cols = 0 only the two line breaks are written.
void printMatrix(const Matrix20& m, int rows, int cols, std::FILE* out);

// Sets the rows x cols block to 0.0.
void zeroMatrix(Matrix20& m, int rows, int cols);

// Sets the rows x cols block to 1.0 on the diagonal and 0.0 elsewhere, also when the
// block is not square.
void identityMatrix(Matrix20& m, int rows, int cols);

// out[c][r] = a[r][c]; rows and cols are the counts of a, so out gets a cols x rows block.
void transposeMatrix(const Matrix20& a, int rows, int cols, Matrix20& out);

// out = a + b over the rows x cols block.
void addMatrices(const Matrix20& a, const Matrix20& b, int rows, int cols, Matrix20& out);

// out = a - b over the rows x cols block.
void subtractMatrices(const Matrix20& a, const Matrix20& b, int rows, int cols, Matrix20& out);

// out (rowsA x colsB) = a (rowsA x inner) times b (inner x colsB); each sum starts from
// 0.0 and adds its terms in ascending order. out is cleared first, so it must not be an
// input. With inner = 0 the block is zero.
void multiplyMatrices(const Matrix20& a, const Matrix20& b, int rowsA, int inner, int colsB,
                      Matrix20& out);

// out = inverse of the n x n block of a (n = rows = cols), by a Doolittle LU factorisation
// without pivoting. A zero (or NaN) pivot is never divided by: its reciprocal is taken as 0
// and the elements it would divide stay undivided, so a singular a gives no inverse and no
// signal.
void invertMatrix(const Matrix20& a, int rows, int cols, Matrix20& out);
