graph [
  node [ id 1 label "A" ]
  node [ id 2 label "B" ]
  node [ id 3 label "C" ]
  edge [ source 1 target 2 reliability 0.9 ]
  edge [ source 2 target 3 reliability "high" ]
  edge [ source 3 target 1 reliability 1.5 ]
]
