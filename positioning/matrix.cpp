/*
 * Does the arithmetic on the top-left blocks of fixed-size matrices, including the inverse. The
 * simple operations are plain loops writing into a block the caller owns. The inverse splits the
 * input into a lower and an upper triangle, inverts each one by substitution and multiplies the
 * two results in reverse order. Its working matrices are locals, so no state survives a call.
 */
#include "positioning/matrix.h"

#include "format/number_format.h"

namespace {

// Unordered comparisons make a NaN pivot count as zero too.
bool isZeroPivot(double pivot) { return !(pivot < 0.0 || pivot > 0.0); }

// a = L U with L unit lower triangular; no rows or columns are exchanged.
void factorise(const Matrix20& a, int n, Matrix20& l, Matrix20& u) {
  // Pass i finishes row i of u and column i of l, reading only earlier passes. At j == i the pivot
  // is set before the later j divide by it. For rows (4, 2) and (2, 3), u starts 4, 2, l[1][0] is
  // 2 / 4 = 0.5 and the last pivot is 3 - 0.5 * 2 = 2.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j < i) {
        u.values[i][j] = 0.0;
      } else {
        u.values[i][j] = a.values[i][j];
        for (int k = 0; k < i; ++k) {
          u.values[i][j] = u.values[i][j] - l.values[i][k] * u.values[k][j];
        }
      }
      if (j < i) {
        l.values[j][i] = 0.0;
      } else if (j == i) {
        l.values[i][i] = 1.0;
      } else {
        l.values[j][i] = a.values[j][i];
        for (int k = 0; k < i; ++k) {
          l.values[j][i] = l.values[j][i] - l.values[j][k] * u.values[k][i];
        }
        if (!isZeroPivot(u.values[i][i])) l.values[j][i] = l.values[j][i] / u.values[i][i];
      }
    }
  }
}

// Forward substitution down each column, writing only below the diagonal. It needs no division
// because l has ones on its diagonal; j must ascend, since each element reads those above it in
// its column.
void invertLower(const Matrix20& l, int n, Matrix20& lInv) {
  for (int i = 0; i < n - 1; ++i) {
    for (int j = i + 1; j < n; ++j) {
      lInv.values[j][i] = -l.values[j][i];
      for (int k = i + 1; k < j; ++k) {
        lInv.values[j][i] = lInv.values[j][i] - l.values[j][k] * lInv.values[k][i];
      }
    }
  }
}

// Works along each row from the diagonal to the right. The sum starts at k = i, so the reciprocals
// on the diagonal of uInv must be in place before the call.
void invertUpper(const Matrix20& u, int n, Matrix20& uInv) {
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      uInv.values[i][j] = 0.0;
      for (int k = i; k < j; ++k) {
        uInv.values[i][j] = uInv.values[i][j] - uInv.values[i][k] * u.values[k][j];
      }
      if (!isZeroPivot(u.values[j][j])) uInv.values[i][j] = uInv.values[i][j] / u.values[j][j];
    }
  }
}

}  // namespace

void printMatrix(const Matrix20& m, int rows, int cols, std::FILE* out) {
  TextWriter text(out);
  text.text("\n\n");
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      text.text(" [").fixed(m.values[r][c], 3, 15).text("] ");
      if (c == cols - 1) text.character('\n');
    }
  }
}

void zeroMatrix(Matrix20& m, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) m.values[r][c] = 0.0;
  }
}

void identityMatrix(Matrix20& m, int rows, int cols) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) m.values[r][c] = (r == c) ? 1.0 : 0.0;
  }
}

// out must not be a: an element would be overwritten before its mirror is read.
void transposeMatrix(const Matrix20& a, int rows, int cols, Matrix20& out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out.values[c][r] = a.values[r][c];
  }
}

void addMatrices(const Matrix20& a, const Matrix20& b, int rows, int cols, Matrix20& out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out.values[r][c] = a.values[r][c] + b.values[r][c];
  }
}

void subtractMatrices(const Matrix20& a, const Matrix20& b, int rows, int cols, Matrix20& out) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) out.values[r][c] = a.values[r][c] - b.values[r][c];
  }
}

void multiplyMatrices(const Matrix20& a, const Matrix20& b, int rowsA, int inner, int colsB,
                      Matrix20& out) {
  zeroMatrix(out, rowsA, colsB);
  for (int r = 0; r < rowsA; ++r) {
    for (int c = 0; c < colsB; ++c) {
      double s = 0.0;
      for (int k = 0; k < inner; ++k) s = s + a.values[r][k] * b.values[k][c];
      out.values[r][c] = s;
    }
  }
}

// a is read only by the factorisation and out is written last, so the two may be the same matrix.
// The block is taken as rows x rows.
void invertMatrix(const Matrix20& a, int rows, int /*cols*/, Matrix20& out) {
  const int n = rows;
  Matrix20 l;
  Matrix20 u;
  Matrix20 lInv;
  Matrix20 uInv;
  factorise(a, n, l, u);
  // The locals start uninitialised and the triangle routines fill one side each, while the final
  // product reads the full blocks, so the other side has to be zero.
  zeroMatrix(lInv, n, n);
  zeroMatrix(uInv, n, n);
  for (int i = 0; i < n; ++i) {
    lInv.values[i][i] = 1.0;
    uInv.values[i][i] = isZeroPivot(u.values[i][i]) ? 0.0 : 1.0 / u.values[i][i];
  }
  invertLower(l, n, lInv);
  invertUpper(u, n, uInv);
  // Since a = L U, the inverse is uInv times lInv, in that order.
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s = s + uInv.values[i][k] * lInv.values[k][j];
      out.values[i][j] = s;
    }
  }
}
