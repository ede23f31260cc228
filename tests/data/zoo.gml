graph [
  DateObtained "22/10/10"
  GeoLocation "Europe"
  Network "Tiny Zoo"
  Type "COM"
  multigraph 1
  node [
    id 0
    label "Amsterdam"
    Country "Netherlands"
    Longitude 4.88969
    Internal 1
    Latitude 52.37403
  ]
  node [
    id 1
    label "London"
    Country "United Kingdom"
    Longitude -0.12574
    Internal 1
    Latitude 51.50853
  ]
  node [
    id 2
    label "Paris"
    Country "France"
    Longitude 2.3488
    Internal 1
    Latitude 48.85341
  ]
  node [
    id 3
    label "Customer &quot;Big&quot; Site"
    Internal 0
  ]
  edge [
    source 0
    target 1
    LinkLabel "10 Gbps"
    LinkSpeed "10"
  ]
  edge [
    source 1
    target 0
    LinkLabel "10 Gbps"
    key 1
  ]
  edge [
    source 1
    target 2
    LinkLabel "2.5 Gbps"
  ]
  edge [
    source 2
    target 0
  ]
  edge [
    source 3
    target 2
    LinkLabel "< 1 Gbps"
  ]
]
