// Products of contiguous float matrices: A (M x K, row stride K), B (K x N, row stride N)
// and C (M x N, row stride N); for the matrix-vector products B has K values and C M.
// The matrix-vector products group their sums in their own way (see each function), so they
// can differ from the tile product in the last bits.
#pragma once

// C = A.B: a matrix-vector product when N = 1 and M or K is above 4 (by rows when K < M,
// else by blocks of 16 inner indices), the tile product otherwise.
void mat_mul_f(float* C, float* A, float* B, int M, int K, int N);
void mat_mul_f_portable(float* C, float* A, float* B, int M, int K, int N);

// C = A.B for a vector B, taken 16 values at a time: per row and block four partial sums
// combined as (P0 + P1) + (P2 + P3) (the last row of an odd count: (P0 + P2) + (P1 + P3)),
// block values added in order; then the last K mod 16 products one at a time.
void mat_mul_f_sub_neon_col(float* C, float* A, float* B, int M, int K);
void mat_mul_f_sub_neon_col_portable(float* C, float* A, float* B, int M, int K);

// C = A.B for a vector B, row by row: four lanes over the blocks of 16, reduced as
// (l0 + l2) + (l1 + l3); the last K mod 16 products in two lanes over neighbouring pairs.
void mat_mul_f_sub_neon_row(float* C, float* A, float* B, int M, int K);
void mat_mul_f_sub_neon_row_portable(float* C, float* A, float* B, int M, int K);

// C = A.B over 4 x 4 output tiles, the same sequential sums as mat_mul_f_R; N = 1 goes to
// the matrix-vector products (by rows when M > K).
void mat_mul_f_blk4x4_neon(float* C, float* A, float* B, int M, int K, int N);
void mat_mul_f_blk4x4_neon_portable(float* C, float* A, float* B, int M, int K, int N);

#if PELLUCOR_HAVE_VECTOR
void mat_mul_f_vector(float* C, float* A, float* B, int M, int K, int N);
void mat_mul_f_sub_neon_col_vector(float* C, float* A, float* B, int M, int K);
void mat_mul_f_sub_neon_row_vector(float* C, float* A, float* B, int M, int K);
void mat_mul_f_blk4x4_neon_vector(float* C, float* A, float* B, int M, int K, int N);
#endif
