/* What the Arm instructions give for the inputs the portable vector maths is checked with: built by
 * PortableSimdArmTests.cpp with an aarch64 cross compiler (-ffp-contract=off) and run under qemu.
 *
 *   PortableSimdArm MODE range FIRST COUNT   float inputs FIRST .. FIRST+COUNT-1 (as bit patterns)
 *   PortableSimdArm MODE sample SEED COUNT   COUNT inputs drawn from SplitMix64(SEED)
 *
 * Results go to standard output as raw little-endian words, in input order. The sampler below is
 * mirrored in the test; keep the two the same. */
#include <arm_neon.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Seeded once in main and advanced by each draw. The number and order of draws per input are
   therefore part of the format: one draw more or less shifts every later sample away from the
   test's mirror. */
static uint64_t state;

static uint64_t next(void) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/* Chosen by index modulo the table's length, so adding, removing or reordering entries changes the
   sampled stream; this holds for special64 too. */
static const uint32_t special32[] = {
    0x00000000u, 0x80000000u, 0x7F800000u, 0xFF800000u, 0x7FC00000u, 0xFFC00001u,
    0x7F800001u, 0xFF812345u, 0x3F800000u, 0xBF800000u, 0x00000001u, 0x80000001u,
    0x007FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0x40400000u, 0x3FC00000u, 0x3F000000u,
};
static const uint64_t special64[] = {
    0x0000000000000000ull, 0x8000000000000000ull, 0x7FF0000000000000ull, 0xFFF0000000000000ull,
    0x7FF8000000000000ull, 0xFFF8000000000001ull, 0x7FF0000000000001ull, 0xFFF0000000012345ull,
    0x3FF0000000000000ull, 0xBFF0000000000000ull, 0x0000000000000001ull, 0x800FFFFFFFFFFFFFull,
    0x0010000000000000ull, 0x7FEFFFFFFFFFFFFFull, 0x4008000000000000ull, 0x3FE0000000000000ull,
};

/* One in eight a special value, one in eight of moderate size (|x| from 2^-7 to 2^8), the rest any
 * bit pattern. */
static float sample32(void) {
    /* One draw serves for everything: the low three bits pick the kind, the bits from 3 up pick
       the entry or exponent, and the high half is the pattern. For a moderate value the mask keeps
       sign and fraction; (r >> 3) % 16 = 7 gives exponent field 127, so |x| lies in [1, 2). */
    uint64_t r = next();
    uint32_t bits = (uint32_t)(r >> 32);
    if ((r & 7) == 0)
        bits = special32[(r >> 3) % (sizeof special32 / sizeof special32[0])];
    else if ((r & 7) == 1)
        bits = (bits & 0x807FFFFFu) | (uint32_t)(120 + (r >> 3) % 16) << 23;
    float x;
    /* Copies the bits unchanged; a cast would convert the integer's numeric value instead. */
    memcpy(&x, &bits, 4);
    return x;
}

static double sample64(void) {
    /* A double needs all 64 bits as its pattern, so the selector takes a draw of its own. The
       second draw happens even when a special value replaces it, which keeps the cost at two draws
       per sample. */
    uint64_t r = next();
    uint64_t bits = next();
    if ((r & 7) == 0)
        bits = special64[(r >> 3) % (sizeof special64 / sizeof special64[0])];
    else if ((r & 7) == 1)
        bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t)(1016 + (r >> 3) % 16) << 52;
    double x;
    memcpy(&x, &bits, 8);
    return x;
}

/* Estimates 1/sqrt(x) and refines it with two Newton steps, each multiplying e by (3 - x*e*e) / 2.
   For x = 4 and e = 0.48 the factor is 1.0392 and e becomes 0.498816, close to 0.5. The result
   remains an approximation and may differ in its last bits from 1 / sqrtf(x). Zero gives infinity. */
static float rsqrt32(float x) {
    float32x2_t v = vdup_n_f32(x);
    float32x2_t e = vrsqrte_f32(v);
    e = vmul_f32(e, vrsqrts_f32(v, vmul_f32(e, e)));
    e = vmul_f32(e, vrsqrts_f32(v, vmul_f32(e, e)));
    return vget_lane_f32(e, 0);
}

/* acc + b*c with one rounding (FMLA/FMADD). */
static float fused32(float acc, float b, float c) {
    return vget_lane_f32(vfma_f32(vdup_n_f32(acc), vdup_n_f32(b), vdup_n_f32(c)), 0);
}
/* The accumulator comes first, whereas C's fma takes it last. */
static double fused64(double acc, double b, double c) {
    return vgetq_lane_f64(vfmaq_f64(vdupq_n_f64(acc), vdupq_n_f64(b), vdupq_n_f64(c)), 0);
}

/* Takes the argument's address, so it needs a variable and not an expression. An array is written
   whole: cross in vec32 is 12 bytes. */
#define OUT(value) fwrite(&(value), sizeof(value), 1, stdout)

/* Exits with 2 for a wrong argument count or an unknown mode, and 1 when the final flush fails.
   Only rsqrte and rsqrt honour range; the other modes draw samples whatever the second argument
   says. */
int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const char* mode = argv[1];
    int ranged = strcmp(argv[2], "range") == 0;
    uint64_t first = strtoull(argv[3], 0, 10), count = strtoull(argv[4], 0, 10);
    state = first;
    /* The buffer is static because stdout goes on using it until the program exits, and setvbuf
       has to come before the first output. */
    static char buffer[1 << 20];
    setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    if (!strcmp(mode, "rsqrte") || !strcmp(mode, "rsqrt")) {
        int refine = !strcmp(mode, "rsqrt");
        /* Works in blocks of four lanes. With a count of 6 the second block still computes four
           results, but only the two that were asked for are written. */
        for (uint64_t i = 0; i < count; i += 4) {
            uint32_t in[4], out[4];
            for (int k = 0; k < 4; ++k) {
                float x = sample32();
                /* In range mode the index itself is the bit pattern and the sample drawn above
                   goes unused. */
                uint32_t bits = (uint32_t)(first + i + (uint64_t)k);
                if (!ranged) memcpy(&bits, &x, 4);
                in[k] = bits;
            }
            float32x4_t v = vreinterpretq_f32_u32(vld1q_u32(in));
            float32x4_t e = vrsqrteq_f32(v);
            /* The same two steps as rsqrt32, here on four lanes; without them the raw hardware
               estimate is written. */
            if (refine) {
                e = vmulq_f32(e, vrsqrtsq_f32(v, vmulq_f32(e, e)));
                e = vmulq_f32(e, vrsqrtsq_f32(v, vmulq_f32(e, e)));
            }
            vst1q_u32(out, vreinterpretq_u32_f32(e));
            uint64_t left = count - i < 4 ? count - i : 4;
            fwrite(out, 4, left, stdout);
        }
    } else if (!strcmp(mode, "rsqrts") || !strcmp(mode, "minmax32")) {
        for (uint64_t i = 0; i < count; ++i) {
            /* Declarators are initialised from left to right, so a gets the earlier draw. As
               arguments of one call the order would be unspecified. */
            float a = sample32(), b = sample32();
            float32x2_t va = vdup_n_f32(a), vb = vdup_n_f32(b);
            if (!strcmp(mode, "rsqrts")) {
                float r = vget_lane_f32(vrsqrts_f32(va, vb), 0);
                OUT(r);
            } else {
                /* The NM forms prefer a number to a quiet NaN: of NaN and 1 both give 1, where
                   vmin and vmax would give NaN. */
                float lo = vget_lane_f32(vminnm_f32(va, vb), 0), hi = vget_lane_f32(vmaxnm_f32(va, vb), 0);
                OUT(lo);
                OUT(hi);
            }
        }
    } else if (!strcmp(mode, "minmax64")) {
        for (uint64_t i = 0; i < count; ++i) {
            double a = sample64(), b = sample64();
            float64x2_t va = vdupq_n_f64(a), vb = vdupq_n_f64(b);
            double lo = vgetq_lane_f64(vminnmq_f64(va, vb), 0), hi = vgetq_lane_f64(vmaxnmq_f64(va, vb), 0);
            OUT(lo);
            OUT(hi);
        }
    } else if (!strcmp(mode, "vec32")) {
        for (uint64_t i = 0; i < count; ++i) {
            /* Nine draws per input, all of a, then b, then t; the loops must stay separate to keep
               that order. */
            float a[3], b[3], t[3];
            for (int k = 0; k < 3; ++k)
                a[k] = sample32();
            for (int k = 0; k < 3; ++k)
                b[k] = sample32();
            for (int k = 0; k < 3; ++k)
                t[k] = sample32();
            /* Each product is rounded by itself and x and y are added first. The grouping matters:
               in floats (1e8 - 1e8) + 1 is 1, but 1e8 + (-1e8 + 1) is 0. */
            float px = a[0] * b[0], py = a[1] * b[1], pz = a[2] * b[2];
            float dot = (px + py) + pz;
            float s = (a[0] * a[0] + a[1] * a[1]) + a[2] * a[2];
            float length = sqrtf(s);
            /* The subtracted product is rounded first and the other is fused in exactly, so
               crossing a vector with itself can leave a tiny remainder instead of zero. */
            float cross[3] = {fused32(-(a[2] * b[1]), a[1], b[2]), fused32(-(a[0] * b[2]), a[2], b[0]),
                              fused32(-(a[1] * b[0]), a[0], b[1])};
            float mix[3];
            /* b - a is rounded before the fused step, and t is neither clamped nor shared between
               components: 10 to 20 at 1.5 gives 25. */
            for (int k = 0; k < 3; ++k)
                mix[k] = fused32(a[k], t[k], b[k] - a[k]);
            float r = rsqrt32(s);
            /* A zero vector has r = infinity, and 0 * infinity makes each component NaN. */
            float unit[3] = {a[0] * r, a[1] * r, a[2] * r};
            float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            float distance = sqrtf((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]);
            /* The order x, z, then y can show in the result: a signalling NaN in a[0] turns quiet
               in the first step and then loses to a[1], while one in a[1] comes out as NaN. */
            float lo = vget_lane_f32(vminnm_f32(vdup_n_f32(a[0]), vdup_n_f32(a[2])), 0);
            lo = vget_lane_f32(vminnm_f32(vdup_n_f32(lo), vdup_n_f32(a[1])), 0);
            /* Thirteen floats per input, and the reader must split them in this order. */
            OUT(dot), OUT(length), OUT(cross), OUT(mix), OUT(unit), OUT(distance), OUT(lo);
        }
    } else if (!strcmp(mode, "vec64")) {
        for (uint64_t i = 0; i < count; ++i) {
            double a[3], b[3], t[3];
            for (int k = 0; k < 3; ++k)
                a[k] = sample64();
            for (int k = 0; k < 3; ++k)
                b[k] = sample64();
            for (int k = 0; k < 3; ++k)
                t[k] = sample64();
            double px = a[0] * b[0], py = a[1] * b[1], pz = a[2] * b[2];
            double dot = (px + py) + pz;
            double s = (a[0] * a[0] + a[1] * a[1]) + a[2] * a[2];
            double length = sqrt(s);
            double cross[3] = {fused64(-(a[2] * b[1]), a[1], b[2]), fused64(-(a[0] * b[2]), a[2], b[0]),
                               fused64(-(a[1] * b[0]), a[0], b[1])};
            double mix[3];
            for (int k = 0; k < 3; ++k)
                mix[k] = fused64(a[k], t[k], b[k] - a[k]);
            /* A true square root and division here, with no estimate, so unit is formed
               differently from the float mode. */
            double r = 1 / sqrt(s);
            double unit[3] = {a[0] * r, a[1] * r, a[2] * r};
            double cross2 = fused64(-(a[1] * b[0]), a[0], b[1]);
            /* Twelve doubles per input; the last repeats the formula of cross[2] as a separate
               result. */
            OUT(dot), OUT(length), OUT(cross), OUT(mix), OUT(unit), OUT(cross2);
        }
    } else {
        return 2;
    }
    /* Results may still sit in the buffer, so success is reported only once they have been handed
       over. */
    return fflush(stdout) == 0 ? 0 : 1;
}
