"""Whether an alignment's line tells the truth about a board: its median and worst no
better than the true ones by more than REPORT_FACTOR (and REPORT_SLACK px, below which no
photo measures). A line that makes the result look worse misleads less, and is noted."""

REPORT_FACTOR, REPORT_SLACK = 1.5, 0.1


def judged(verdict, said, true):
    """The case's verdict, noted where the line's (median, worst) over-state the true ones;
    AssertionError where they make the result look better than it is."""
    if any(s < t / REPORT_FACTOR - REPORT_SLACK for s, t in zip(said, true)):
        raise AssertionError("the line makes it look better than it is: " + verdict)
    if any(s > t * REPORT_FACTOR + REPORT_SLACK for s, t in zip(said, true)):
        verdict += " (the line over-states it)"
    return verdict
