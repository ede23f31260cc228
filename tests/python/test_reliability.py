"""netrel.reliability: values against hand calculations and enumeration of link states, the
three kinds of input, and the errors a caller can make."""

import _thread
import math
import os
import threading
from fractions import Fraction

import networkx as nx
import pytest

import netrel
from enumeration import enumerate_reliability

SOURCE = os.environ.get("NETREL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
DATA = os.path.join(SOURCE, "tests", "data")
METHODS = ["auto", "factoring", "frontier", "subsets"]


def close(value, truth, rel=1e-13):
    return value == pytest.approx(float(truth), rel=rel, abs=0)


@pytest.mark.parametrize("method", METHODS)
def test_petersen_at_one_half(method):
    # 5968 of the 2^15 link states of the Petersen graph connect it (a known count).
    r = netrel.reliability(nx.petersen_graph(), p=0.5, method=method)
    assert r.reliability == 5968 / 32768
    assert r.unreliability == (32768 - 5968) / 32768
    assert r.reached and r.nodes == 10 and r.links == 15
    assert r.blocks == 1 and r.bridges == 0 and r.largest_block == (10, 15)
    assert r.log10 == pytest.approx(math.log10(5968 / 32768), rel=1e-14)
    if method != "auto":
        assert r.method == method


@pytest.mark.parametrize("p", [0.1, 0.5, 0.9, 0.999])
def test_triangle_against_the_hand_formula(p):
    # Connected when all three links work or exactly two do: p^3 + 3 p^2 (1 - p).
    # Disconnected when two or three fail: 3 p q^2 + q^3.
    P = Fraction(p)
    r = netrel.reliability([(1, 2), (2, 3), (3, 1)], p=p)
    assert close(r.reliability, P**3 + 3 * P**2 * (1 - P))
    assert close(r.unreliability, 3 * P * (1 - P) ** 2 + (1 - P) ** 3, rel=1e-12)


@pytest.mark.parametrize("given", [dict(q=1e-9), dict(p=0.999999999), dict(p="0,999999999")])
def test_small_failure_probability_keeps_the_digits_of_one_minus_r(given):
    # Triangle with q = 1e-9 (exactly the decimal): 1 - R = 3 p q^2 + q^3 = 3 q^2 - 2 q^3.
    # p alone is read from its decimal text, whose complement is the same 1e-9.
    q = Fraction(1, 10**9)
    r = netrel.reliability(nx.cycle_graph(3), **given)
    assert close(r.unreliability, 3 * q**2 - 2 * q**3, rel=1e-14)
    assert close(r.reliability, 1 - 3 * q**2 + 2 * q**3)


@pytest.mark.parametrize("given", [dict(p=0.9, q=0.05), dict(p=0.9, q=0.1), dict(p=0.999999999, q=1e-9)])
def test_p_and_q_together_are_refused_as_the_command_line_refuses(given):
    # Each fixes every link; two of them could disagree (p 0.9 with q 0.05 gave R 0.760).
    with pytest.raises(ValueError, match="p and q both fix every link: give one of them"):
        netrel.reliability(os.path.join(DATA, "petersen.txt"), **given)
    with pytest.raises(ValueError, match="give one of them"):
        netrel.reliability(nx.petersen_graph(), **given)


def lattice_with_a_tail():
    """A 4-cycle with a chord, a pendant bridge and a second block: three blocks, one bridge."""
    g = nx.Graph()
    values = [(1, 2, "0.9"), (2, 3, "0.8"), (3, 4, "0.7"), (4, 1, "0.6"), (1, 3, "0.5"),
              (4, 5, "0.95"), (5, 6, "0.85"), (6, 7, "0.75"), (7, 5, "0.65")]
    for u, v, p in values:
        g.add_edge(u, v, rel=float(p), fail=1 - float(p))
    return g, [(u, v, Fraction(p)) for u, v, p in values]


@pytest.mark.parametrize("method", METHODS)
def test_per_link_attributes_against_enumeration(method):
    g, links = lattice_with_a_tail()
    works, fails = enumerate_reliability(g.nodes, links)
    r = netrel.reliability(g, p_attr="rel", method=method)
    assert close(r.reliability, works) and close(r.unreliability, fails)
    assert (r.blocks, r.bridges, r.largest_block) == (3, 1, (4, 5))
    by_q = netrel.reliability(g, q_attr="fail", method=method)
    assert close(by_q.reliability, works, rel=1e-12) and close(by_q.unreliability, fails, rel=1e-12)


def test_multigraph_parallel_links_merge_and_self_loops_are_left_out():
    # Parallel links a-b at 0.5 and 0.6 work together unless both fail: 1 - 0.5 * 0.4 = 0.8.
    # Enumeration over the multigraph's own links (loop included) is the truth.
    g = nx.MultiGraph()
    links = [("a", "b", "0.5"), ("a", "b", "0.6"), ("b", "c", "0.7"), ("c", "a", "0.4"),
             ("c", "c", "0.3")]
    for u, v, p in links:
        g.add_edge(u, v, p=float(p))
    works, fails = enumerate_reliability(g.nodes, [(u, v, Fraction(p)) for u, v, p in links])
    r = netrel.reliability(g, p_attr="p")
    assert close(r.reliability, works) and close(r.unreliability, fails)
    assert (r.links, r.merged_links, r.self_loops) == (3, 1, 1)


def test_edge_list_with_and_without_values():
    # A path 1 - 2 - 3 is connected only when both links work; a link without a value takes p.
    r = netrel.reliability([("x", "y", 0.9), ("y", "z")], p=0.8)
    assert close(r.reliability, Fraction("0.9") * Fraction("0.8"))
    assert close(r.unreliability, 1 - Fraction("0.9") * Fraction("0.8"))
    assert (r.bridges, r.blocks) == (2, 2)


@pytest.mark.parametrize("graph, R, components", [
    (nx.empty_graph(1), 1.0, 1),             # one node is connected whatever the links do
    (nx.Graph([(1, 2), (3, 4)]), 0.0, 2),    # two pieces never connect
])
def test_trivial_and_disconnected_networks(graph, R, components):
    r = netrel.reliability(graph, p=0.3)
    assert r.reliability == R and r.unreliability == 1 - R
    assert r.components == components


def test_required_value_reports_whether_it_is_reached():
    # Petersen at 0.5 has R = 0.182...: reached at 0.18, not at 0.19 (then R shows as 0).
    assert netrel.reliability(nx.petersen_graph(), required=0.18).reached
    below = netrel.reliability(nx.petersen_graph(), required=0.19)
    assert not below.reached and below.reliability == 0 and below.unreliability == 1


def test_file_path_as_str_and_path_like():
    from pathlib import Path
    full = os.path.join(DATA, "petersen.txt")
    for given in (full, Path(full)):
        r = netrel.reliability(given, p=0.5)
        assert r.reliability == 5968 / 32768


@pytest.mark.parametrize("call, kind, words", [
    (lambda: netrel.reliability(nx.petersen_graph(), p=1.5), ValueError, "p: 1.5 is outside 0..1"),
    (lambda: netrel.reliability(nx.petersen_graph(), q="x"), ValueError, "q: 'x' is not a number"),
    (lambda: netrel.reliability(nx.petersen_graph(), p=float("nan")), ValueError, "p: "),
    (lambda: netrel.reliability(nx.petersen_graph(), method="fast"), ValueError,
     "method: 'fast' is not one of factoring, frontier, subsets, estimate, auto"),
    (lambda: netrel.reliability(nx.petersen_graph(), method="estimate"), ValueError,
     "method: estimate is not exact, and reliability() gives exact values only"),
    (lambda: netrel.reliability(nx.path_graph(3), p_attr="w"), ValueError,
     "has no attribute 'w' and no fixed reliability is given"),
    (lambda: netrel.reliability(nx.Graph([(0, 1, {"w": 2})]), p_attr="w"), ValueError,
     "link 1 (0 - 1): 'w': 2.0 is outside 0..1"),
    (lambda: netrel.reliability([(1, 2, 3, 4)]), ValueError, "edge 1: (1, 2, 3, 4) is not (u, v)"),
    (lambda: netrel.reliability(nx.Graph()), ValueError, "the network has no node"),
    (lambda: netrel.reliability(nx.path_graph(2), p_attr="a", q_attr="b"), ValueError,
     "give one"),
    (lambda: netrel.reliability(nx.path_graph(2), timeout=0), ValueError,
     "timeout: 0 is not a positive number of seconds"),
    (lambda: netrel.reliability(nx.path_graph(2), memory="lots"), ValueError,
     "memory: 'lots' is not a size such as 512M or 2G"),
    (lambda: netrel.reliability(42), TypeError, "int is not a networkx graph"),
    (lambda: netrel.reliability("/no/such/net.gml"), OSError, "/no/such/net.gml: cannot open"),
    (lambda: netrel.reliability(os.path.join(DATA, "broken.gml")), OSError, "broken.gml"),
    # The subsets method on 22 nodes needs far more than 1 MiB.
    (lambda: netrel.reliability(nx.complete_graph(22), method="subsets", memory="1M"),
     MemoryError, "above the memory limit of 1 MiB"),
])
def test_errors_name_what_is_wrong(call, kind, words):
    with pytest.raises(kind) as caught:
        call()
    message = str(caught.value)
    assert words in message and "\n" not in message


def test_memory_limit_is_restored_after_the_call():
    with pytest.raises(MemoryError):
        netrel.reliability(nx.complete_graph(22), method="subsets", memory="1M")
    # A network needing little memory works again without a limit given.
    assert netrel.reliability(nx.complete_graph(4), p=0.5, method="subsets").reliability == \
        pytest.approx(38 / 64, rel=1e-15)  # 38 of the 64 link states connect K4


# The 8 x 8 grid by factoring on the whole network runs far beyond a second.
def slow_call(**limits):
    return netrel.reliability(nx.grid_2d_graph(8, 8), method="factoring", **limits)


def test_time_limit_raises_timeout_error():
    with pytest.raises(TimeoutError, match=r"the time limit of 0\.2 s \(timeout=\) ran out"):
        slow_call(timeout=0.2)


def test_interrupt_stops_a_long_evaluation():
    # Ctrl-C as the interpreter receives it; the time limit only ends the test should the
    # interrupt be lost, and would then fail it with TimeoutError.
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            slow_call(timeout=120)
    finally:
        timer.cancel()
    # The module stays usable.
    assert netrel.reliability(nx.petersen_graph()).reliability == 5968 / 32768
