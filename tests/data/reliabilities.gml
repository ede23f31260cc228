graph [
  multigraph 1
  node [ id 1 label "A" ]
  node [ id 2 label "B" ]
  node [ id 3 label "C" ]
  node [ id 4 label "D" ]
  edge [ source 1 target 2 reliability 0.9 ]
  edge [ source 2 target 1 reliability "0.5" ]
  edge [ source 2 target 3 reliability 0.8 ]
  edge [ source 3 target 4 ]
  edge [ source 4 target 1 reliability 0.7 ]
]
