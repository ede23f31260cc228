"""netrel: exact all-terminal reliability of networks and the design of reliable topologies.

    >>> import netrel, networkx as nx
    >>> r = netrel.reliability(nx.petersen_graph(), p=0.5)
    >>> r.reliability, r.unreliability, r.method

reliability() takes a networkx graph, a list of edges (u, v) or (u, v, p), or the path of a
network file; evolve() runs the genetic design of a topology, and design() searches for the most
reliable one with a bound on how far it can be from the best. They run in the engine with the
interpreter free: Ctrl-C stops them within a second (KeyboardInterrupt), timeout= ends them
with TimeoutError, memory= bounds one evaluation (MemoryError beyond it). A value the engine
refuses is a ValueError, and a file it cannot read an OSError, with the command line's message.

`python -m netrel ARGS` runs the netrel command line installed with the package.
"""

from __future__ import annotations

import numbers
import os
from typing import TYPE_CHECKING, Any, Callable, Iterable, Union

from . import _core
from ._core import Reliability

if TYPE_CHECKING:
    import networkx as nx

__all__ = ["reliability", "evolve", "design", "Reliability", "EvolveResult", "Individual"]

# What reliability() reads: a networkx graph, edges (u, v) or (u, v, p), or a file's path.
Network = Union["nx.Graph", Iterable[tuple], str, bytes, os.PathLike]
# A size in bytes, or a text such as "512M" or "2G".
Size = Union[int, str]

# The fields of a Reliability, in the order as_dict() gives them.
_RELIABILITY_FIELDS = ("reliability", "unreliability", "log10", "reached", "required", "method",
                       "seconds", "nodes", "links", "components", "blocks", "bridges",
                       "largest_block_nodes", "largest_block_links", "merged_links",
                       "self_loops", "method_blocks")


def _reliability_as_dict(self) -> dict[str, Any]:
    """The result's fields as a plain dict (for json.dumps, pandas, a log)."""
    values = {name: getattr(self, name) for name in _RELIABILITY_FIELDS}
    values["method_blocks"] = dict(values["method_blocks"])
    return values


# Reliability is the compiled module's class: its documentation and as_dict() come from here.
Reliability.__doc__ = """The answer of reliability(): R and 1 - R of a network, and how.

    reliability: R, the probability that every node can reach every other over working links.
    unreliability: 1 - R, accumulated on its own, so it keeps its digits where R rounds to 1.
    log10: log10 R, finite even where R underflows a double (-inf for a disconnected network).
    reached: whether R reaches the required value; required: that value (0 without one).
    method: the method that evaluated the network ("factoring", "frontier" or "subsets"; with
        "auto", the one it chose; method_blocks counts the blocks each method took).
    seconds: the evaluation's wall-clock time in seconds.
    nodes, links: the network as evaluated (parallel links merged, self-loops left out);
        merged_links, self_loops: how many links that merged and left out.
    components: connected components (R = 0 beyond 1); blocks, bridges: its biconnected
        blocks and the bridges among them; largest_block_nodes, largest_block_links and
        largest_block (the two as a tuple): the largest block, the one that sets the cost.
    method_blocks: {method: blocks it evaluated}.
    as_dict(): every field above as a plain dict.
    """
Reliability.as_dict = _reliability_as_dict


def _number_text(value: Any, name: str) -> str | None:
    """A number as the text the engine reads, which keeps every digit Python prints."""
    if value is None or isinstance(value, str):
        return value
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return repr(float(value))
    raise TypeError(f"{name}: {value!r} is not a number")


def _is_networkx(graph: Any) -> bool:
    return hasattr(graph, "is_multigraph") and hasattr(graph, "edges") and hasattr(graph, "nodes")


def _from_networkx(graph: Any, attribute: str):
    """Nodes, links (indices from 0 and the attribute's value) and the links' attribute names."""
    index = {}
    names = []
    for node in graph.nodes:
        index[node] = len(names)
        names.append(str(node))
    links = []
    attributes = set()
    for u, v, data in graph.edges(data=True):
        attributes.update(str(key) for key in data)
        value = data.get(attribute) if attribute else None
        links.append((index[u], index[v], _number_text(value, f"link {u!r} - {v!r}")))
    return names, links, sorted(attributes), graph.is_directed()


def _from_edges(edges: list):
    """Nodes in the order the edges name them, and links with their reliability, if given."""
    index = {}
    names = []
    links = []
    own = False
    for number, edge in enumerate(edges, 1):
        try:
            items = tuple(edge)
        except TypeError:
            raise ValueError(f"edge {number}: {edge!r} is not (u, v) or (u, v, p)") from None
        if len(items) not in (2, 3):
            raise ValueError(f"edge {number}: {edge!r} is not (u, v) or (u, v, p)")
        ends = []
        for node in items[:2]:
            if node not in index:
                index[node] = len(names)
                names.append(str(node))
            ends.append(index[node])
        value = None
        if len(items) == 3:
            own = True
            value = _number_text(items[2], f"edge {number}")
        links.append((ends[0], ends[1], value))
    return names, links, own


def reliability(G: Network, p: float | str | None = None, q: float | str | None = None,
                p_attr: str | None = None, q_attr: str | None = None, method: str = "auto",
                required: float = 0.0, timeout: float | None = None, memory: Size | None = None,
                format: str = "") -> Reliability:
    """The all-terminal reliability R of a network whose links fail independently: the
    probability that every node can reach every other over the links that work.

    G: a networkx graph (nodes any hashable; parallel links of a multigraph merge into one that
    fails with q1 q2; self-loops are left out), a list of edges (u, v) or (u, v, p), or the path
    of a network file (graph, GML, GraphML, edge list, Pajek; format= names one).
    p, q: the reliability or failure probability of every link that gives none (0.5 without
    either), one of them: each is read from its digits, so q = 1e-12 keeps the digits of 1 - R.
    p_attr, q_attr: the edge attribute holding each link's reliability or failure probability.
    method: "auto" (the engine chooses per block), "factoring", "frontier" or "subsets".
    required: the value R must reach (reached tells whether it did; below it, R shows as 0).
    timeout: the seconds the call may take; memory: the bytes one evaluation may take, or a
    size such as "512M" or "2G". p and q are probabilities, 0..1.
    Returns a Reliability (help(netrel.Reliability) describes every field): reliability,
    unreliability (1 - R to full precision), log10, method, blocks, bridges, largest_block,
    seconds, reached, and as_dict().
    Raises ValueError for a value the engine refuses (p outside 0..1, p and q together, an
    unknown method, a network beyond every method's reach), OSError for a file it cannot read,
    TypeError for G of another kind, TimeoutError past timeout, MemoryError past memory, and
    KeyboardInterrupt on Ctrl-C (within a second).

        >>> netrel.reliability([(1, 2), (2, 3), (3, 1)], p=0.9).reliability  # p^3 + 3 p^2 q
        0.972
    """
    if p_attr is not None and q_attr is not None:
        raise ValueError("p_attr and q_attr both name where links' values come from: give one")
    attribute = p_attr if p_attr is not None else (q_attr if q_attr is not None else "")
    if not isinstance(attribute, str):
        raise TypeError(f"{'p_attr' if p_attr is not None else 'q_attr'}: {attribute!r} is not "
                        "an attribute name")
    failures = q_attr is not None
    p_text = _number_text(p, "p")
    q_text = _number_text(q, "q")
    required = float(required)
    if isinstance(G, (str, bytes, os.PathLike)):
        return _core.reliability_of_file(os.fsdecode(G), p_text, q_text, attribute, failures,
                                         format, method, required, timeout, memory)
    if _is_networkx(G):
        names, links, attributes, directed = _from_networkx(G, attribute)
        own = False
    else:
        if attribute:
            raise ValueError("p_attr and q_attr name attributes of a networkx graph's edges; "
                             "an edge list gives p as its third item")
        try:
            edges = list(G)
        except TypeError:
            raise TypeError(f"{type(G).__name__} is not a networkx graph, a list of edges or a "
                            "file path") from None
        names, links, own = _from_edges(edges)
        attributes, directed = [], False
    if not names:
        raise ValueError("the network has no node")
    return _core.reliability_of_links("networkx graph" if _is_networkx(G) else "edge list",
                                      names, links, directed, own, attributes, p_text, q_text,
                                      attribute, failures, method, required, timeout, memory)


def _graph(nodes: int, links: Iterable[tuple[int, int, float]]) -> nx.Graph:
    """A design as a networkx graph: nodes 1..nodes, links (u, v, p) with p as "reliability"."""
    import networkx as nx
    g = nx.Graph()
    g.add_nodes_from(range(1, nodes + 1))
    for u, v, p in links:
        g.add_edge(u, v, reliability=p)
    return g


class Individual:
    """One design of the final population: its network, reliability and hop diameter.

    nodes: the node count (nodes are 1..nodes); links: [(u, v)]; link_reliabilities: each
    link's p in the same order; reliability: R of the design; diameter: its hop diameter.
    """

    def __init__(self, data: dict) -> None:
        self.nodes = data["nodes"]
        self.links = [(u, v) for u, v, _ in data["links"]]
        self.link_reliabilities = [p for _, _, p in data["links"]]
        self.reliability = data["reliability"]
        self.diameter = data["diameter"]

    def graph(self) -> nx.Graph:
        """The network as a networkx graph, nodes 1..n, each edge with its "reliability"."""
        return _graph(self.nodes, [(u, v, p) for (u, v), p in
                                   zip(self.links, self.link_reliabilities)])

    def as_dict(self) -> dict[str, Any]:
        """The design as a plain dict: nodes, links [(u, v, p)], reliability, diameter."""
        return {"nodes": self.nodes,
                "links": [(u, v, p) for (u, v), p in zip(self.links, self.link_reliabilities)],
                "reliability": self.reliability, "diameter": self.diameter}

    def __repr__(self):
        return (f"Individual(nodes={self.nodes}, links={len(self.links)}, "
                f"reliability={self.reliability!r}, diameter={self.diameter})")


class EvolveResult:
    """What a design run leaves: the final population, the operation log and the tallies.

    population: the final Individuals; best: the index of the most reliable one (best_graph()
    gives it as a networkx graph); reliabilities, diameters: the population's figures.
    log: one row per logged operation, its columns EvolveResult.LOG_COLUMNS (times in
    seconds); log_csv: the same log as the CSV text `netrel evolve --log` writes.
    tallies: counts of the run (constraint_cuts, reliability_cuts, approved, evaluations,
    remembered, constructed). seconds: the run's time. link_budget: the links a design may
    have. notices: the engine's warnings (a budget capped at every node pair, ...).
    generations: (generation, best, mean, worst) per generation, 0 the initial population.
    as_dict(): all of it as plain dicts and lists.
    """

    LOG_COLUMNS = ("column", "header", "verdict", "edges", "rel", "time_orig", "time_cumul")

    def __init__(self, data: dict, generations: list[tuple[int, float, float, float]]) -> None:
        self.population = [Individual(d) for d in data["population"]]
        self.best = data["best"]
        self.log = data["log"]
        self.log_csv = data["log_csv"]
        self.tallies = data["tallies"]
        self.seconds = data["seconds"]
        self.link_budget = data["link_budget"]
        self.notices = data["notices"]
        self.generations = generations

    @property
    def reliabilities(self) -> list[float]:
        """R of each design of the final population."""
        return [i.reliability for i in self.population]

    @property
    def diameters(self) -> list[int]:
        """The hop diameter of each design of the final population."""
        return [i.diameter for i in self.population]

    def graphs(self) -> list[nx.Graph]:
        """The final population as networkx graphs, in order."""
        return [i.graph() for i in self.population]

    def best_graph(self) -> nx.Graph:
        """The most reliable design as a networkx graph, each edge with its "reliability"."""
        return self.population[self.best].graph()

    def as_dict(self) -> dict[str, Any]:
        """The result as plain dicts and lists (json.dumps takes it as it is); the log's rows
        as dicts keyed by LOG_COLUMNS."""
        return {"population": [i.as_dict() for i in self.population], "best": self.best,
                "log": [dict(zip(self.LOG_COLUMNS, row)) for row in self.log],
                "tallies": dict(self.tallies), "seconds": self.seconds,
                "link_budget": self.link_budget, "notices": list(self.notices),
                "generations": [list(row) for row in self.generations]}

    def __repr__(self):
        best = self.population[self.best]
        return (f"EvolveResult(best reliability={best.reliability!r}, "
                f"population={len(self.population)}, operations={len(self.log)})")


def _setting_text(value: Any) -> str:
    if isinstance(value, bool):
        return "on" if value else "off"
    if isinstance(value, float):
        return repr(value)
    return str(value)


def _run_settings(**given: Any) -> dict[str, str]:
    """The fields given, as the texts the engine reads."""
    return {k: _setting_text(v) for k, v in given.items() if v is not None}


def _check_callback(callback: Any) -> None:
    if callback is not None and not callable(callback):
        raise TypeError(f"callback: {callback!r} is not callable")


def evolve(nodes: int = 20, links: int = 35, population: int = 30, mutation: float = 0.005,
           cost: float = 0.5, diameter: int = 5, tournament: int = 3, iterations: int = 10,
           seed: int | None = None, threads: int = 0, compare: bool = True,
           method: str = "factoring", p: float = 0.5,
           callback: Callable[[int, float, float, float], Any] | None = None,
           timeout: float | None = None, memory: Size | None = None) -> EvolveResult:
    """The genetic design of a reliable topology, with the window's settings.

    nodes: the designs' node count; links: the links of each initial network; population:
    designs per generation; mutation: the mutation probability (0..1); cost: the share of the
    node pairs the initial links leave free that the budget adds, in percent (the budget is
    E = links + cost % of them; above 100 every pair, with a notice); diameter: the largest
    hop diameter a design may have; tournament: the tournament size (1..population);
    iterations: generations after the initial one; threads: 0 one per core (0..256);
    compare: evaluate every candidate both exactly and by the cumulative check, timing both
    (False: once, a network met before taking its remembered value); method: "factoring",
    "frontier", "subsets" or "auto"; p: the reliability of every link (0..1).
    timeout (seconds) and memory (bytes or "512M") as in reliability(): TimeoutError,
    MemoryError; Ctrl-C stops the run (KeyboardInterrupt).

    The settings are read and checked by the engine's rules (a ValueError names the field).
    seed=None takes one from the clock; a seed repeats the run. callback(generation, best,
    mean, worst) is called on this thread after each generation (0: the initial population);
    an exception it raises stops the run and comes out of evolve.
    Returns an EvolveResult: population (reliabilities, diameters, graphs()), best_graph(),
    log (rows of EvolveResult.LOG_COLUMNS), tallies, generations (the callback's rows),
    as_dict().
    """
    settings = _run_settings(nodes=nodes, links=links, population=population, mutation=mutation,
                             cost=cost, diameter=diameter, tournament=tournament,
                             iterations=iterations, seed=seed, threads=threads, compare=compare,
                             method=method, p=p)
    _check_callback(callback)
    generations = []

    def report(generation, best, mean, worst):
        generations.append((generation, best, mean, worst))
        if callback is not None:
            callback(generation, best, mean, worst)

    data = _core.evolve(settings, report, timeout, memory)
    return EvolveResult(data, generations)


# The design's figures, kept as the graph's attributes.
_DESIGN_ATTRIBUTES = ("reliability", "unreliability", "unreliability_low", "gap", "diameter",
                      "rounds", "evaluations", "seconds", "end", "link_budget", "notices")


def design(nodes: int = 20, links: int = 35, population: int = 30, mutation: float = 0.005,
           cost: float = 0.5, diameter: int = 5, tournament: int = 3, iterations: int = 10,
           seed: int | None = None, threads: int = 0, compare: bool = True, method: str = "auto",
           p: float = 0.5, callback: Callable[[int, float, float], Any] | None = None,
           timeout: float | None = None, memory: Size | None = None, time: float | None = None,
           patience: int | None = None) -> nx.Graph:
    """The most reliable design within the link budget and the hop-diameter limit.

    Takes evolve()'s settings, read and checked by the same rules (a ValueError names the
    field); the budget E = links + cost % of the pairs they leave free, and every design uses
    all of it. method defaults to "auto". seed=None takes one from the clock; a seed repeats
    the search on any number of threads. time: seconds after which the search ends with the
    best design so far (not an error, unlike timeout); patience: rounds in a row without a
    better design that end it (None: the engine's default). callback(round, unreliability,
    bound) is called on this thread after each progress report, with the best design's 1 - R
    so far and the floor under every design's 1 - R; an exception it raises stops the search
    and comes out of design.
    Returns the best design as a networkx graph, nodes 1..n, each edge with its "reliability";
    graph attributes: reliability, unreliability (1 - R to full precision), unreliability_low
    (a lower bound on 1 - R of every design), gap (unreliability over that bound: 1 is
    the best possible), diameter, rounds, evaluations, seconds, end (why the search ended),
    link_budget, notices; dict(g.graph) gives them as a plain dict.
    Raises ValueError for a refused setting, and TimeoutError, MemoryError and
    KeyboardInterrupt as evolve() does.

        >>> g = netrel.design(nodes=10, links=15, cost=0, diameter=3, p=0.9, seed=1)
        >>> g.number_of_edges(), g.graph["gap"] >= 1
        (15, True)
    """
    settings = _run_settings(nodes=nodes, links=links, population=population, mutation=mutation,
                             cost=cost, diameter=diameter, tournament=tournament,
                             iterations=iterations, seed=seed, threads=threads, compare=compare,
                             method=method, p=p)
    _check_callback(callback)
    data = _core.design(settings, time, patience, callback, timeout, memory)
    g = _graph(data["nodes"], data["links"])
    g.graph.update((key, data[key]) for key in _DESIGN_ATTRIBUTES)
    return g
