/*
 * Checks the block operations on fixed-size matrices: inversion, zeroing, identity, transpose,
 * sum, difference, product and printing. Each operation works on a leading block whose size is
 * passed separately from the storage. The tests therefore fill the output with a marker value, run
 * the operation, compare the block with known results and then confirm that the marker survives
 * everywhere else. Inputs built by the helpers carry the marker outside their block too, so an
 * operation that reads too far tends to spoil its result.
 */
#include "positioning/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "tests/positioning/test_support.h"

namespace {

constexpr double kMarker = -7.5;  // a value no operation writes by itself

Matrix20 filled(double value) {
  Matrix20 m;
  for (auto& row : m.values) {
    for (double& element : row) element = value;
  }
  return m;
}

// Loads a square block given row by row; the rest keeps the marker.
Matrix20 square(const std::vector<std::vector<double>>& rows) {
  // Rows may also form a rectangle, as the 2 x 3 inputs of the sum and product tests do. Indices
  // are not checked, so a block must fit within kMatrixOrder.
  Matrix20 m = filled(kMarker);
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) m.values[r][c] = rows[r][c];
  }
  return m;
}

// Every element outside rows x cols still holds the marker.
void expectOutsideUntouched(const Matrix20& m, int rows, int cols) {
  for (int r = 0; r < kMatrixOrder; ++r) {
    for (int c = 0; c < kMatrixOrder; ++c) {
      if (r < rows && c < cols) continue;
      // ASSERT_EQ leaves this helper at the first overwritten element, which avoids a failure for
      // every later one; the calling test still carries on.
      ASSERT_EQ(m.values[r][c], kMarker) << "element (" << r << ", " << c << ")";
    }
  }
}

// Pins what happens when a pivot is zero as well as true inverses. The exchange matrix {{0, 1},
// {1, 0}} is its own inverse, but rows are not exchanged, so a different fixed result is expected.
// A zero or NaN pivot must give finite output, and on a diagonal matrix it zeroes only its own
// entry.
TEST(InvertMatrix, WorkedInversesAndZeroPivots) {
  struct Case {
    const char* label;
    std::vector<std::vector<double>> a;
    std::vector<std::vector<double>> expected;
  };
  const Case cases[] = {
      {"symmetric 2x2", {{4, 2}, {2, 3}}, {{0.375, -0.25}, {-0.25, 0.5}}},
      {"general 2x2", {{1, 2}, {3, 4}}, {{-2, 1}, {1.5, -0.5}}},
      {"zero leading pivot, no exchange", {{0, 1}, {1, 0}}, {{0, 0}, {1, -1}}},
      {"diagonal with a zero",
       {{2, 0, 0}, {0, 0, 0}, {0, 0, 4}},
       {{0.5, 0, 0}, {0, 0, 0}, {0, 0, 0.25}}},
      {"4x4 zero",
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
       {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"NaN pivot counts as zero",
       {{std::numeric_limits<double>::quiet_NaN(), 0}, {0, 2}},
       {{0, 0}, {0, 0.5}}},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    const int n = static_cast<int>(row.a.size());
    Matrix20 out = filled(kMarker);
    invertMatrix(square(row.a), n, n, out);
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        // Exact comparison works because the expected values are binary fractions, such as 3/8 =
        // 0.375 for the first case. It treats 0.0 and -0.0 as equal, so the sign of a zero is not
        // tested.
        EXPECT_EQ(out.values[r][c], row.expected[r][c]) << "(" << r << ", " << c << ")";
      }
    }
    expectOutsideUntouched(out, n, n);
  }
}

TEST(InvertMatrix, TridiagonalFourByFourHasItsClosedFormInverse) {
  // The inverse of tridiag(1, 2, 1) of order 4 is the integer matrix below over 5.
  const Matrix20 a = square({{2, 1, 0, 0}, {1, 2, 1, 0}, {0, 1, 2, 1}, {0, 0, 1, 2}});
  const double fifths[4][4] = {{4, -3, 2, -1}, {-3, 6, -4, 2}, {2, -4, 6, -3}, {-1, 2, -3, 4}};
  Matrix20 inverse = filled(kMarker);
  invertMatrix(a, 4, 4, inverse);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // Fifths have no exact binary form, hence the tolerance. As a check of the table, row 0 of a
      // times column 0 gives (2 * 4 + 1 * -3) / 5 = 1.
      EXPECT_NEAR(inverse.values[r][c], fifths[r][c] / 5.0, 1e-15) << "(" << r << ", " << c << ")";
    }
  }
  expectOutsideUntouched(inverse, 4, 4);
}

TEST(MatrixBlocks, OperationsTouchOnlyTheirBlock) {
  Matrix20 m = filled(kMarker);
  zeroMatrix(m, 2, 3);
  EXPECT_EQ(m.values[1][2], 0.0);
  EXPECT_EQ(m.values[0][3], kMarker);
  EXPECT_EQ(m.values[2][0], kMarker);
  expectOutsideUntouched(m, 2, 3);

  struct IdentityCase {
    int rows;
    int cols;
  };
  // Wide, tall and square shapes expose swapped row and column counts, and ones written past the
  // shorter side: in 3 x 5 the diagonal ends at (2, 2).
  for (const IdentityCase shape : {IdentityCase{3, 5}, IdentityCase{5, 3}, IdentityCase{4, 4}}) {
    SCOPED_TRACE(std::to_string(shape.rows) + " x " + std::to_string(shape.cols));
    Matrix20 id = filled(kMarker);
    identityMatrix(id, shape.rows, shape.cols);
    for (int r = 0; r < shape.rows; ++r) {
      for (int c = 0; c < shape.cols; ++c) EXPECT_EQ(id.values[r][c], r == c ? 1.0 : 0.0);
    }
    expectOutsideUntouched(id, shape.rows, shape.cols);
  }

  Matrix20 a = filled(kMarker);
  for (int r = 0; r < 7; ++r) {
    // Each value encodes its own position, so a misplaced element is recognisable: 62 from row 6,
    // column 2 must land in row 2, column 6.
    for (int c = 0; c < 4; ++c) a.values[r][c] = 10.0 * r + c;
  }
  Matrix20 t = filled(kMarker);
  // The counts are those of the source, so the written block is 4 x 7.
  transposeMatrix(a, 7, 4, t);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 7; ++c) EXPECT_EQ(t.values[r][c], 10.0 * c + r);
  }
  expectOutsideUntouched(t, 4, 7);
}

TEST(MatrixBlocks, AddSubtractAndMultiply) {
  const Matrix20 a = square({{1, 2, 3}, {4, 5, 6}});
  const Matrix20 b = square({{0.5, -1, 2}, {3, 0, -6}});
  Matrix20 sum = filled(kMarker);
  addMatrices(a, b, 2, 3, sum);
  Matrix20 difference = filled(kMarker);
  subtractMatrices(a, b, 2, 3, difference);
  const double expectedSum[2][3] = {{1.5, 1, 5}, {7, 5, 0}};
  const double expectedDifference[2][3] = {{0.5, 3, 1}, {1, 5, 12}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(sum.values[r][c], expectedSum[r][c]);
      EXPECT_EQ(difference.values[r][c], expectedDifference[r][c]);
    }
  }
  expectOutsideUntouched(sum, 2, 3);
  expectOutsideUntouched(difference, 2, 3);

  // (2 x 3) times (3 x 2): worked by hand.
  const Matrix20 c = square({{1, 0}, {2, -1}, {0, 3}});
  Matrix20 product = filled(kMarker);
  // The counts are rows, shared inner size and columns. Element (1, 0) is 4 * 1 + 5 * 2 + 6 * 0 =
  // 14.
  multiplyMatrices(a, c, 2, 3, 2, product);
  const double expectedProduct[2][2] = {{5, 7}, {14, 13}};
  for (int r = 0; r < 2; ++r) {
    for (int col = 0; col < 2; ++col) EXPECT_EQ(product.values[r][col], expectedProduct[r][col]);
  }
  expectOutsideUntouched(product, 2, 2);

  Matrix20 empty = filled(kMarker);
  // With an inner size of 0 each element is an empty sum, so the block must be written as zeros,
  // not left unwritten.
  multiplyMatrices(a, c, 3, 0, 2, empty);
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 2; ++col) EXPECT_EQ(empty.values[r][col], 0.0);
  }
  expectOutsideUntouched(empty, 3, 2);
}

// Each value is right-aligned in 15 characters with three decimals. The two leading newlines
// appear even for an empty block, and five rows of no columns add no blank lines. -0.0004 rounds
// to zero but still prints its minus sign.
TEST(PrintMatrix, WritesBracketedValuesRowByRow) {
  struct Case {
    const char* label;
    int rows;
    int cols;
    const char* expected;
  };
  const Matrix20 m = square({{1234567.25, -2.5}, {0.0, -0.0004}});
  const Case cases[] = {
      {"column vector", 2, 1, "\n\n [    1234567.250] \n [          0.000] \n"},
      {"two columns", 1, 2, "\n\n [    1234567.250]  [         -2.500] \n"},
      {"no columns", 5, 0, "\n\n"},
      {"no rows", 0, 3, "\n\n"},
      {"negative zero keeps its sign", 2, 2,
       "\n\n [    1234567.250]  [         -2.500] \n [          0.000]  [         -0.000] \n"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    std::FILE* out = std::tmpfile();
    // Stops the test here if no temporary file could be opened, before the null stream is used.
    ASSERT_NE(out, nullptr);
    printMatrix(m, row.rows, row.cols, out);
    EXPECT_EQ(testing_support::readAll(out), row.expected);
    std::fclose(out);
  }
}

}  // namespace
