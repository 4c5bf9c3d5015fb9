"""The window's geometry as a session describes it, computed independently of the program
for the alignment tests: picture pixels to window pixels through a slot's flips, turn and
fit, and the rectangle to the window through its four handles. Homographies are flat
lists of nine numbers, row by row."""

CANVAS_X, CANVAS_Y, CANVAS_W, CANVAS_H = 10, 180, 1004, 578


def apply(h, x, y):
    w = h[6] * x + h[7] * y + h[8]
    return (h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w


def multiply(a, b):
    return [sum(a[3 * r + k] * b[3 * k + c] for k in range(3)) for r in range(3) for c in range(3)]


def invert(h):
    a, b, c, d, e, f, g, i, j = h
    det = a * (e * j - f * i) - b * (d * j - f * g) + c * (d * i - e * g)
    return [(e * j - f * i) / det, (c * i - b * j) / det, (b * f - c * e) / det,
            (f * g - d * j) / det, (a * j - c * g) / det, (c * d - a * f) / det,
            (d * i - e * g) / det, (b * g - a * i) / det, (a * e - b * d) / det]


def solve(matrix, vector):
    """Gaussian elimination with partial pivoting."""
    n = len(vector)
    rows = [list(matrix[i]) + [vector[i]] for i in range(n)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(rows[r][col]))
        rows[col], rows[pivot] = rows[pivot], rows[col]
        for r in range(n):
            if r != col:
                f = rows[r][col] / rows[col][col]
                rows[r] = [a - f * b for a, b in zip(rows[r], rows[col])]
    return [rows[i][n] / rows[i][i] for i in range(n)]


def rectangle_to(points):
    """The homography taking the rectangle's corners (0,0), (W,0), (W,H), (0,H) to `points`."""
    source = [(0, 0), (CANVAS_W, 0), (CANVAS_W, CANVAS_H), (0, CANVAS_H)]
    matrix, vector = [], []
    for (x, y), (u, v) in zip(source, points):
        matrix.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        vector.append(u)
        matrix.append([0, 0, 0, x, y, 1, -v * x, -v * y])
        vector.append(v)
    return solve(matrix, vector) + [1.0]


def picture_to_window(slot, width, height):
    """Picture pixel centres to window pixels, through the slot's flips, turn and fit."""
    cw, ch, pw, ph = CANVAS_W, CANVAS_H, width, height
    fx, fy = slot["flipX"], slot["flipY"]
    if slot["quarterTurns"] == 0:
        m = [-cw / pw if fx else cw / pw, 0, cw if fx else 0, 0, -ch / ph if fy else ch / ph, ch if fy else 0]
    else:
        m = [0, cw / ph if fy else -cw / ph, 0 if fy else cw, -ch / pw if fx else ch / pw, 0, ch if fx else 0]
    m[2] += 0.5 * (m[0] + m[1]) - 0.5 + CANVAS_X
    m[5] += 0.5 * (m[3] + m[4]) - 0.5 + CANVAS_Y
    return m + [0, 0, 1]
