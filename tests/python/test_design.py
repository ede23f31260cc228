"""netrel.design: the search for the most reliable design from Python, its settings checked by
the engine's rules, its callback and stops, the design handed back as a networkx graph."""

import _thread
import threading
from fractions import Fraction

import networkx as nx
import pytest

import netrel
from enumeration import enumerate_reliability

# Eight nodes and a budget of exactly 12 links (cost 0 adds none): each design's 2^12 link
# states can be enumerated.
SMALL = dict(nodes=8, links=12, cost=0, diameter=3, p=0.9)

# A search that runs far longer than the tests wait: it only ends by a limit or a stop.
LONG = dict(nodes=30, links=45, cost=0, diameter=6, p=0.9, seed=1, patience=1000000)


def close(value, truth, rel=1e-12):
    return value == pytest.approx(float(truth), rel=rel, abs=0)


def check_design(g, settings, links):
    """The design keeps the budget, the nodes 1..n and the diameter, and its R and 1 - R are
    those netrel.reliability finds for it."""
    n, p = settings["nodes"], settings["p"]
    assert sorted(g.nodes) == list(range(1, n + 1))
    assert g.number_of_edges() == links == g.graph["link_budget"]
    assert nx.is_connected(g)
    assert g.graph["diameter"] == nx.diameter(g) <= settings["diameter"]
    assert all(d["reliability"] == p for _, _, d in g.edges(data=True))
    r = netrel.reliability(g, p=p)
    assert close(g.graph["reliability"], r.reliability)
    assert close(g.graph["unreliability"], r.unreliability)
    assert g.graph["rounds"] >= 1 and g.graph["evaluations"] >= 1


def test_small_design_against_enumeration_and_its_progress():
    rows = []
    g = netrel.design(seed=5, callback=lambda *row: rows.append(row), **SMALL)
    check_design(g, SMALL, 12)
    # The independent truth: every state of the 12 links.
    works, fails = enumerate_reliability(g.nodes, [(u, v, Fraction("0.9")) for u, v in g.edges])
    assert close(g.graph["reliability"], works) and close(g.graph["unreliability"], fails)
    # The callback saw the search on this thread: rounds in order, the best 1 - R never
    # rising and ending at the design's, the floor the one the graph carries.
    assert rows, "the callback was never called"
    rounds = [row[0] for row in rows]
    assert rounds == sorted(rounds) and rounds[0] == 1 and rounds[-1] == g.graph["rounds"]
    unreliabilities = [row[1] for row in rows]
    assert unreliabilities == sorted(unreliabilities, reverse=True)
    assert unreliabilities[-1] == g.graph["unreliability"]
    assert {row[2] for row in rows} == {g.graph["unreliability_low"]}
    assert g.graph["notices"] == []


@pytest.mark.parametrize("settings, links, end", [
    (dict(SMALL, patience=3), 12, "3 rounds without a better design"),
    # E = 8 + trunc((15 - 8) 0.4) = 10 links.
    (dict(nodes=6, links=8, cost=40, diameter=2, p=0.5), 10, None),
    # A budget above every pair: one design, the complete network, and a notice saying so.
    (dict(nodes=5, links=4, cost=200, diameter=1, p=0.7), 10, "every pair is linked"),
])
def test_design_keeps_the_budget_and_the_diameter(settings, links, end):
    g = netrel.design(seed=2, **settings)
    check_design(g, settings, links)
    if end is not None:
        assert g.graph["end"] == end
    assert bool(g.graph["notices"]) == (settings["cost"] > 100)


@pytest.mark.parametrize("settings", [
    SMALL,
    dict(nodes=5, links=4, cost=200, diameter=1, p=0.7),
    # Designs of 1 - R = 0.52734375 (enumerated) and of 1 - 0.5^7 (a tree, the only design
    # of 7 links on 8 nodes): a floor from the chance of a node cut off must not pass them.
    dict(nodes=6, links=8, cost=40, diameter=2, p=0.5),
    dict(nodes=8, links=7, cost=0, diameter=2, p=0.5),
])
def test_the_floor_is_below_the_unreliability_of_the_design(settings):
    g = netrel.design(seed=2, **settings)
    low, unreliability = g.graph["unreliability_low"], g.graph["unreliability"]
    assert 0 < low <= unreliability
    assert close(g.graph["gap"], unreliability / low)


def test_a_seed_repeats_the_search_on_any_number_of_threads():
    runs = []
    for threads in (1, 2):
        rows = []
        g = netrel.design(seed=9, threads=threads, callback=lambda *row: rows.append(row),
                          **SMALL)
        runs.append((g, rows))
    (one, rows_one), (two, rows_two) = runs
    assert sorted(one.edges) == sorted(two.edges)
    assert one.graph["unreliability"] == two.graph["unreliability"]
    assert (one.graph["rounds"], one.graph["evaluations"]) == \
        (two.graph["rounds"], two.graph["evaluations"])
    assert rows_one == rows_two


@pytest.mark.parametrize("settings, words", [
    (dict(nodes=1), "Number of Vertex: 1 is outside 2..255"),
    (dict(diameter=0), "Diameter: 0 leaves no design of 2 nodes or more"),
    (dict(nodes=5, links=4, cost=0, diameter=1), "Diameter: 1 needs every pair linked"),
    (dict(nodes=8, links=5, cost=0), "Number of Edges: 5 is outside 7..28"),
    (dict(tournament=100), "Tournament: 100 is outside 1..30"),
    (dict(seed=-1), "Seed: -1 is outside 0..18446744073709551615"),
    (dict(method="fast"), "Method: 'fast' is not one of"),
    (dict(method="subsets", nodes=30, links=45), "above the 24 the subset recurrence"),
    (dict(time=0), "time: 0 is not a positive number of seconds"),
    (dict(patience=0), "patience: 0 is outside 1..1000000"),
    (dict(patience=2.5), "patience: '2.5' is not a whole number"),
    # Links that never work leave every design at R = 0.
    (dict(nodes=6, links=8, cost=0, diameter=3, p=0.0), "Link reliability: 0 leaves every design"),
])
def test_settings_are_refused_by_the_engine_rules(settings, words):
    with pytest.raises(ValueError) as caught:
        netrel.design(**settings)
    assert words in str(caught.value) and "\n" not in str(caught.value)


def test_an_error_in_the_callback_stops_the_search():
    calls = []

    def callback(number, unreliability, bound):
        calls.append(number)
        raise RuntimeError("enough")

    # The long search ends only because the callback's error stopped it.
    with pytest.raises(RuntimeError, match="enough"):
        netrel.design(callback=callback, timeout=120, **LONG)
    assert len(calls) == 1
    with pytest.raises(TypeError, match="not callable"):
        netrel.design(callback=3)


def test_time_ends_the_search_with_the_best_design_so_far():
    # timeout= only ends the test should time= be lost, and would then fail it.
    g = netrel.design(time=0.3, timeout=120, **LONG)
    assert g.graph["end"] == "the time limit (0.3 s) ran out"
    check_design(g, LONG, 45)


def test_timeout_and_interrupt_stop_the_search_as_errors():
    with pytest.raises(TimeoutError, match=r"the time limit of 0\.3 s \(timeout=\) ran out"):
        netrel.design(timeout=0.3, **LONG)
    # Ctrl-C as the interpreter receives it; the time limit only ends the test should the
    # interrupt be lost, and would then fail it with TimeoutError.
    timer = threading.Timer(0.3, _thread.interrupt_main)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            netrel.design(timeout=120, **LONG)
    finally:
        timer.cancel()
    # The module stays usable.
    check_design(netrel.design(seed=1, **SMALL), SMALL, 12)
