-- The demo rows: companies, users of every state and type, permissions, the report catalogue,
-- the data dictionary and 2,400 employees with their contracts and payroll amounts.
-- The users' database roles and passwords are made by db/load.

-- Security -------------------------------------------------------------------------------------

-- Security active, passwords not encrypted: the dialog and the command line both send the typed
-- password, so one role password serves both ways of signing in.
insert into gn_psegu (num_segu, act_segu, enc_clav) values (1, 'S', 'N');

-- Expiry dates are taken when the demo is loaded: VENCEHOY expires at 00:00 of the loading day.
insert into gn_usuar (cod_usua, nom_usua, cod_gusu, fec_expi, tip_usua, est_usua) values
    ('ANA',      'Ana Martínez Ibáñez',      'NOMINA',   timestamp '2099-12-31 00:00', 'U', 'A'),
    ('GERENTE',  'Gerente General',          'DIRECCIO', timestamp '2099-12-31 00:00', 'D', 'A'),
    ('LUIS',     'Luis Peñaranda Gómez',     'CONSULTA', timestamp '2099-12-31 00:00', 'U', 'A'),
    ('MARTA',    'Marta Núñez Castaño',      'CONSULTA', timestamp '2099-12-31 00:00', 'U', 'A'),
    ('SOFIA',    'Sofía Zúñiga Ordóñez',     'NOMINA',   timestamp '2099-12-31 00:00', 'U', 'A'),
    ('PEDRO',    'Pedro Muñoz Álvarez',      'NOMINA',   timestamp '2099-12-31 00:00', 'U', 'A'),
    ('INACTIVO', 'Usuario Retirado',         'CONSULTA', timestamp '2099-12-31 00:00', 'U', 'I'),
    ('EXPIRADO', 'Usuario Con Clave Vencida', 'CONSULTA', current_date - 30,           'U', 'A'),
    ('VENCEHOY', 'Usuario Que Vence Hoy',    'CONSULTA', current_date,                 'U', 'A'),
    ('SINEMPR',  'Usuario Sin Empresas',     'CONSULTA', timestamp '2099-12-31 00:00', 'U', 'A');

insert into gn_progr (cod_prog, nom_prog, par_prog, nom_fisi, prg_prop) values
    ('NGnRepor', 'Nuvrel - Generador de Reportes', null, 'NGnRepor.exe', 'S'),
    ('NNmNomin', 'Nuvrel - Nómina',                null, 'NNmNomin.exe', 'S'),
    ('NBiEmple', 'Nuvrel - Hoja de Vida',          null, 'NBiEmple.exe', 'S');

-- PEDRO has no row for the report tool (only for the payroll), so he may do everything there.
-- GERENTE's row says no to everything, but his type "D" grants every permission anyway.
insert into gn_permi (cod_usua, cod_prog, per_modi, per_adic, per_cons, per_borr, per_repo) values
    ('ANA',      'NGnRepor', 'S', 'S', 'S', 'S', 'S'),
    ('GERENTE',  'NGnRepor', 'N', 'N', 'N', 'N', 'N'),
    ('LUIS',     'NGnRepor', 'N', 'N', 'N', 'N', null),
    ('MARTA',    'NGnRepor', 'N', 'N', 'S', null, 'S'),
    ('SOFIA',    'NGnRepor', 'S', 'S', 'N', 'N', 'N'),
    ('PEDRO',    'NNmNomin', 'S', 'S', 'S', 'S', 'S'),
    ('INACTIVO', 'NGnRepor', 'S', 'S', 'S', 'S', 'S'),
    ('EXPIRADO', 'NGnRepor', 'S', 'S', 'S', 'S', 'S'),
    ('VENCEHOY', 'NGnRepor', 'S', 'S', 'S', 'S', 'S'),
    ('SINEMPR',  'NGnRepor', 'S', 'S', 'S', 'S', 'S');

-- Companies ------------------------------------------------------------------------------------

-- The company file (config/drivers.ini) lists 1, 2, 3, company 4 written "004" and company 9;
-- company 8 is not in it.
insert into gn_empre (cod_empr, nom_empr, nit_empr, dir_empr) values
    (1, 'Nuvrel Servicios S.A.S.',          '900123456-1', 'Carrera 7 # 71-21, Bogotá D.C.'),
    (2, 'Compañía Andina de Nómina Ltda.',  '800765432-5', 'Calle 10 # 43-15, Medellín'),
    (3, 'Distribuidora Ibérica S.A.',       '890321654-9', 'Avenida 6N # 23-61, Cali'),
    (4, 'Fundación Educativa Peñalosa',     '860111222-3', 'Calle 72 # 54-30, Barranquilla'),
    (8, 'Inversiones Muñoz y Cía. S. en C.', '830999888-0', 'Calle 36 # 27-52, Bucaramanga'),
    (9, 'Empresa de Pruebas Sin Usuarios',  '901000001-7', 'Carrera 3 # 35-20, Cartagena');

insert into gn_uempr (cod_usua, cod_empr) values
    ('ANA', 1), ('ANA', 2), ('ANA', 3),
    ('GERENTE', 1), ('GERENTE', 2), ('GERENTE', 3), ('GERENTE', 4),
    ('LUIS', 2),
    ('MARTA', 1), ('MARTA', 3),
    ('SOFIA', 3),
    ('PEDRO', 1), ('PEDRO', 4),
    ('INACTIVO', 1),
    ('EXPIRADO', 1),
    ('VENCEHOY', 2),
    ('SINEMPR', 8);

-- Report catalogue -----------------------------------------------------------------------------
-- Every statement accepts the false condition the program appends as a last line: those without
-- a WHERE end in a JOIN ... ON, so that "and 1=0" (a company chosen) and "where 1=0" (all
-- companies) both fit. None ends in ORDER BY. The two exports by rows name their ordering in a
-- row number, since a trailing ORDER BY would not take the appended condition.

insert into gn_rmenu (cod_menu, tip_opci, nom_menu, acu_menu, sql_dato, nom_camp, nom_codi,
                      pla_word, pla_exce, act_usua, act_hora, act_esta) values
(1, 'M', 'Recursos Humanos', 0, null, null, null, null, null, 'ANA', timestamp '2024-02-01 09:00', 'A'),
(11, 'M', 'Empleados', 1, null, null, null, null, null, 'ANA', timestamp '2024-02-01 09:01', 'A'),
(111, 'C', 'Listado de empleados', 11,
$s$select bi_emple.cod_empr,
       gn_empre.nom_empr,
       bi_emple.cod_empl,
       bi_emple.ape_empl,
       bi_emple.nom_empl,
       bi_emple.sex_empl,
       bi_emple.fec_naci,
       bi_emple.tel_movi,
       bi_emple.box_mail
from bi_emple join gn_empre on gn_empre.cod_empr = bi_emple.cod_empr$s$,
 'Empresa,Nombre de la Empresa,Identificación,Apellidos,Nombres,Sexo,Fecha de Nacimiento,Celular,'
     || 'Correo Electrónico',
 '1000,3001,1001,1003,1002,1005,1004,1104,1105',
 null, null, 'ANA', timestamp '2024-02-01 09:02', 'A'),
(112, 'C', 'Empleados residentes en Bogotá', 11,
$s$select cod_empl, nom_empl, ape_empl, dir_resi, bar_resi, tel_resi, tel_movi
from bi_emple
where mpi_resi = '11001'$s$,
 null, null, null, null, 'ANA', timestamp '2024-02-01 09:03', 'A'),
(113, 'C', 'Observaciones de empleados', 11,
$s$select cod_empl, ape_empl, nom_empl, obs_erva, act_hora
from bi_emple
where obs_erva is not null$s$,
 'Identificación,Apellidos,Nombres,Observaciones,',
 '1001,1003,1002,1007',
 null, null, 'ANA', timestamp '2024-02-01 09:04', 'A'),
(114, 'C', 'Certificación laboral (Word)', 11,
$s$select bi_emple.nom_empl,
       bi_emple.ape_empl,
       bi_emple.cod_empl,
       gn_empre.nom_empr,
       nm_contr.cod_carg,
       nm_contr.fec_ingr,
       nm_contr.sue_basi
from bi_emple, nm_contr, gn_empre
where nm_contr.cod_empr = bi_emple.cod_empr
  and nm_contr.cod_empl = bi_emple.cod_empl
  and gn_empre.cod_empr = bi_emple.cod_empr
  and nm_contr.ind_acti = 'S'$s$,
 'Nombres,Apellidos,Cédula,Empresa,Cargo,Fecha de Ingreso,Salario',
 '1002,1003,1001,3001,2005,2003,2101',
 'c:\nuvrel\version\carta.doc', 'c:\nuvrel\version\carta_datos.doc',
 'ANA', timestamp '2024-02-01 09:05', 'A'),
(115, 'C', 'Cumpleaños del mes', 11,
$s$select cod_empl, nom_empl, ape_empl, fec_naci, tel_movi, box_mail
from bi_emple
where extract(month from fec_naci) = extract(month from current_date)$s$,
 'Identificación,Nombres,Apellidos,Fecha de Nacimiento,Celular,Correo',
 '1001,1002,1003,1004,1104,1105',
 null, null, 'ANA', timestamp '2024-02-01 09:06', 'A'),
(12, 'M', 'Contratos', 1, null, null, null, null, null, 'ANA', timestamp '2024-02-01 09:10', 'A'),
(121, 'C', 'Contratos vigentes (diseño)', 12,
$s$select nm_contr.cod_empr,
       nm_contr.nro_cont,
       nm_contr.cod_empl,
       bi_emple.ape_empl,
       bi_emple.nom_empl,
       nm_contr.tip_cont,
       nm_contr.fec_ingr,
       nm_contr.fec_venc,
       nm_contr.sue_basi,
       nm_contr.cod_carg
from nm_contr, bi_emple
where bi_emple.cod_empr = nm_contr.cod_empr
  and bi_emple.cod_empl = nm_contr.cod_empl
  and nm_contr.ind_acti = 'S'$s$,
 'Empresa,Contrato,Identificación,Apellidos,Nombres,Tipo,Ingreso,Vencimiento,Salario Básico,Cargo',
 null,
 null, 'c:\nuvrel\version\DEMO.QR2', 'ANA', timestamp '2024-02-01 09:11', 'A'),
(122, 'C', 'Contratos con su nota', 12,
$s$select nm_contr.nro_cont,
       bi_emple.cod_empl,
       bi_emple.nom_empl,
       bi_emple.ape_empl,
       nm_contr.tip_cont,
       'Sin WHERE: todos los contratos' as nota
from nm_contr join bi_emple on bi_emple.cod_empr = nm_contr.cod_empr
                           and bi_emple.cod_empl = nm_contr.cod_empl$s$,
 'Contrato,Identificación,Nombres,Apellidos,Tipo,Nota',
 '2001,1001,1002,1003,2002',
 null, null, 'ANA', timestamp '2024-02-01 09:12', 'A'),
(123, 'C', 'Salarios de contratos activos', 12,
$s$select nm_contr.cod_empr,
       nm_contr.nro_cont,
       nm_contr.cod_empl,
       nm_contr.cod_carg,
       nm_contr.tip_sala,
       nm_contr.sue_basi,
       nm_contr.sue_ante,
       nm_contr.fec_suel,
       nm_contr.por_remu
from nm_contr
where nm_contr.ind_acti = 'S'$s$,
 'Empresa,Contrato,Identificación,Cargo,Tipo de Salario,Salario Básico,Salario Anterior,'
     || 'Fecha del Aumento,% Remuneración',
 '2001,1001,2005,2101,2102,2103',
 null, null, 'ANA', timestamp '2024-02-01 09:13', 'A'),
(124, 'C', 'Contratos a término fijo por vencer', 12,
$s$select nm_contr.nro_cont, nm_contr.cod_empl, nm_contr.fec_venc, nm_contr.fec_ingr, nm_contr.cod_ccos
from nm_contr
where nm_contr.tip_cont = 'FI'
  and nm_contr.ind_acti = 'S'
  and nm_contr.fec_venc < current_date + 365$s$,
 'Contrato,Identificación,Vence',
 '2001,1001,2004,2003',
 null, null, 'ANA', timestamp '2024-02-01 09:14', 'A'),
(13, 'M', 'Exportación por filas', 1, null, null, null, null, null,
 'ANA', timestamp '2024-02-01 09:20', 'A'),
(131, 'C', 'Acumulados por empleado', 13,
$s$select bi_emple.cod_empl,
       bi_emple.ape_empl,
       bi_emple.nom_empl,
       nm_contr.nro_cont,
       nm_contr.fec_ingr,
       nm_contr.sue_basi,
       nm_acumu.per_acum,
       nm_acumu.cod_conc,
       nm_acumu.val_acum,
       row_number() over (order by bi_emple.cod_empl, nm_contr.nro_cont) as nro_fila
from bi_emple, nm_contr, nm_acumu
where nm_contr.cod_empr = bi_emple.cod_empr
  and nm_contr.cod_empl = bi_emple.cod_empl
  and nm_acumu.cod_empr = nm_contr.cod_empr
  and nm_acumu.nro_cont = nm_contr.nro_cont$s$,
 'Identificación,Apellidos,Nombres,Contrato,Fecha de Ingreso,Salario Básico,Periodo,Concepto,Valor,Fila',
 '1001,1003,1002,2001,2003,2101,2201,2202,2204',
 null, null, 'ANA', timestamp '2024-02-01 09:21', 'A'),
(132, 'C', 'Acumulados por contrato', 13,
$s$select nm_contr.nro_cont,
       bi_emple.cod_empl,
       bi_emple.ape_empl,
       bi_emple.nom_empl,
       nm_contr.tip_cont,
       nm_contr.cod_carg,
       nm_acumu.per_acum,
       nm_conce.nom_conc,
       nm_acumu.val_acum,
       row_number() over (order by nm_contr.nro_cont, bi_emple.cod_empl) as nro_fila
from bi_emple, nm_contr, nm_acumu, nm_conce
where nm_contr.cod_empr = bi_emple.cod_empr
  and nm_contr.cod_empl = bi_emple.cod_empl
  and nm_acumu.cod_empr = nm_contr.cod_empr
  and nm_acumu.nro_cont = nm_contr.nro_cont
  and nm_conce.cod_conc = nm_acumu.cod_conc$s$,
 'Contrato,Identificación,Apellidos,Nombres,Tipo,Cargo,Periodo,Concepto,Valor,Fila',
 '2001,1001,1003,1002,2002,2005,2201,2203,2204',
 null, null, 'ANA', timestamp '2024-02-01 09:22', 'A'),
(133, 'C', 'Reporte en preparación', 13, '', null, null, null, null,
 'ANA', timestamp '2024-02-01 09:23', 'A'),
(2, 'M', 'Administración', 0, null, null, null, null, null, 'GERENTE', timestamp '2024-02-01 10:00', 'A'),
(21, 'C', 'Usuarios y sus empresas', 2,
$s$select gn_uempr.cod_usua,
       gn_usuar.nom_usua,
       gn_usuar.est_usua,
       gn_uempr.cod_empr,
       gn_empre.nom_empr
from gn_uempr, gn_usuar, gn_empre
where gn_usuar.cod_usua = gn_uempr.cod_usua
  and gn_empre.cod_empr = gn_uempr.cod_empr$s$,
 'Usuario,Nombre,Estado,Empresa,Nombre de la Empresa',
 null,
 null, null, 'GERENTE', timestamp '2024-02-01 10:01', 'A');

-- Each user's catalogue. A row shows its cod_menu and its acu_menu; PEDRO's rows name menu 13
-- but not its parent 1, so his "Exportación por filas" has no parent in his tree.
insert into gn_pmrep (cod_usua, cod_menu, acu_menu)
select u.cod_usua, m.cod_menu, m.acu_menu
  from (values ('ANA'), ('GERENTE')) as u (cod_usua)
  join gn_rmenu m on m.acu_menu <> 0 and m.cod_menu not in (2, 21);
insert into gn_pmrep (cod_usua, cod_menu, acu_menu) values
    ('GERENTE', 21, 2),
    ('LUIS', 11, 1), ('LUIS', 111, 11), ('LUIS', 12, 1), ('LUIS', 121, 12), ('LUIS', 123, 12),
    ('MARTA', 11, 1), ('MARTA', 111, 11), ('MARTA', 113, 11), ('MARTA', 114, 11), ('MARTA', 115, 11),
    ('MARTA', 12, 1), ('MARTA', 121, 12), ('MARTA', 123, 12),
    ('SOFIA', 11, 1), ('SOFIA', 111, 11), ('SOFIA', 112, 11), ('SOFIA', 12, 1), ('SOFIA', 122, 12),
    ('SOFIA', 124, 12),
    ('PEDRO', 131, 13), ('PEDRO', 132, 13),
    ('INACTIVO', 11, 1), ('INACTIVO', 111, 11),
    ('EXPIRADO', 11, 1), ('EXPIRADO', 111, 11),
    ('VENCEHOY', 11, 1), ('VENCEHOY', 111, 11),
    ('SINEMPR', 11, 1), ('SINEMPR', 111, 11);

-- Data dictionary ------------------------------------------------------------------------------
-- Groups at the top (cod_ante 0), folders below them, fields ("C") at the third level. A field's
-- nom_tabl lists every table it needs and nom_rela the joins between them, so that any choice
-- of fields makes a statement that runs. Folder 12 holds only a row of another tip_rela, and
-- group 4 is not a "G" group: neither shows any field. Group 3 has a null cod_ante and tip_rela.

insert into gn_relac (cod_opci, tip_opci, nom_opci, nom_tabl, nom_camp, nom_rela, cod_ante, tip_rela,
                      nom_rel1, act_usua, act_hora, act_esta)
select cod_opci, tip_opci, nom_opci, nom_tabl, nom_camp, nom_rela, cod_ante, tip_rela, null,
       'ANA', timestamp '2024-02-01 08:00' + cod_opci * interval '1 second', 'A'
  from (values
    (1,    'M', 'Empleados',               null, null, null, 0, 'G'),
    (10,   'M', 'Datos personales',        null, null, null, 1, 'G'),
    (1000, 'C', 'Empresa del empleado',    'bi_emple', 'bi_emple.cod_empr', null, 10, 'G'),
    (1001, 'C', 'Identificación',          'bi_emple', 'bi_emple.cod_empl', null, 10, 'G'),
    (1002, 'C', 'Nombres',                 'bi_emple', 'bi_emple.nom_empl', null, 10, 'G'),
    (1003, 'C', 'Apellidos',               'bi_emple', 'bi_emple.ape_empl', null, 10, 'G'),
    (1004, 'C', 'Fecha de nacimiento',     'bi_emple', 'bi_emple.fec_naci', null, 10, 'G'),
    (1005, 'C', 'Sexo',                    'bi_emple', 'bi_emple.sex_empl', null, 10, 'G'),
    (1006, 'C', 'Estado civil',            'bi_emple', 'bi_emple.est_civi', null, 10, 'G'),
    (1007, 'C', 'Observaciones',           'bi_emple', 'bi_emple.obs_erva', null, 10, 'G'),
    (11,   'M', 'Residencia y contacto',   null, null, null, 1, 'G'),
    (1101, 'C', 'Dirección',               'bi_emple', 'bi_emple.dir_resi', null, 11, 'G'),
    (1102, 'C', 'Barrio',                  'bi_emple', 'bi_emple.bar_resi', null, 11, 'G'),
    (1103, 'C', 'Teléfono de residencia',  'bi_emple', 'bi_emple.tel_resi', null, 11, 'G'),
    (1104, 'C', 'Celular',                 'bi_emple', 'bi_emple.tel_movi', null, 11, 'G'),
    (1105, 'C', 'Correo electrónico',      'bi_emple', 'bi_emple.box_mail', null, 11, 'G'),
    (12,   'M', 'Datos reservados',        null, null, null, 1, 'G'),
    (1201, 'C', 'Restricciones',           'bi_emple', 'bi_emple.obs_rest', null, 12, 'R'),
    (2,    'M', 'Contratos',               null, null, null, 0, 'G'),
    (20,   'M', 'Contrato',                null, null, null, 2, 'G'),
    (2001, 'C', 'Nro. contrato',           'bi_emple,nm_contr', 'nm_contr.nro_cont',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 20, 'G'),
    (2002, 'C', 'Tipo de contrato',        'bi_emple,nm_contr', 'nm_contr.tip_cont',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 20, 'G'),
    (2003, 'C', 'Fecha de ingreso',        'bi_emple,nm_contr', 'nm_contr.fec_ingr',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 20, 'G'),
    (2004, 'C', 'Fecha de vencimiento',    'bi_emple,nm_contr', 'nm_contr.fec_venc',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 20, 'G'),
    (2005, 'C', 'Cargo',                   'bi_emple,nm_contr', 'nm_contr.cod_carg',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 20, 'G'),
    (2006, 'C', 'Contrato activo',         'bi_emple,nm_contr', 'nm_contr.ind_acti',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 20, 'G'),
    (21,   'M', 'Salario',                 null, null, null, 2, 'G'),
    (2101, 'C', 'Salario básico',          'bi_emple,nm_contr', 'nm_contr.sue_basi',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 21, 'G'),
    (2102, 'C', 'Salario anterior',        'bi_emple,nm_contr', 'nm_contr.sue_ante',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 21, 'G'),
    (2103, 'C', 'Fecha del último aumento', 'bi_emple,nm_contr', 'nm_contr.fec_suel',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl', 21, 'G'),
    (22,   'M', 'Acumulados de nómina',    null, null, null, 2, 'G'),
    (2201, 'C', 'Periodo',                 'bi_emple,nm_contr,nm_acumu', 'nm_acumu.per_acum',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl'
           || ' and nm_acumu.cod_empr = nm_contr.cod_empr and nm_acumu.nro_cont = nm_contr.nro_cont',
           22, 'G'),
    (2202, 'C', 'Concepto',                'bi_emple,nm_contr,nm_acumu', 'nm_acumu.cod_conc',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl'
           || ' and nm_acumu.cod_empr = nm_contr.cod_empr and nm_acumu.nro_cont = nm_contr.nro_cont',
           22, 'G'),
    -- chosen with another field of this folder, which brings the joins to the contract
    (2203, 'C', 'Nombre del concepto',     'nm_acumu,nm_conce', 'nm_conce.nom_conc',
           'nm_conce.cod_conc = nm_acumu.cod_conc', 22, 'G'),
    (2204, 'C', 'Valor',                   'bi_emple,nm_contr,nm_acumu', 'nm_acumu.val_acum',
           'nm_contr.cod_empr = bi_emple.cod_empr and nm_contr.cod_empl = bi_emple.cod_empl'
           || ' and nm_acumu.cod_empr = nm_contr.cod_empr and nm_acumu.nro_cont = nm_contr.nro_cont',
           22, 'G'),
    (3,    'M', 'Empresa',                 null, null, null, null, null),
    (3001, 'C', 'Nombre de la empresa',    'bi_emple,gn_empre', 'gn_empre.nom_empr',
           'gn_empre.cod_empr = bi_emple.cod_empr', 3, null),
    (3002, 'C', 'NIT de la empresa',       'bi_emple,gn_empre', 'gn_empre.nit_empr',
           'gn_empre.cod_empr = bi_emple.cod_empr', 3, null),
    (4,    'M', 'Parámetros internos',     null, null, null, 0, 'X'),
    (4001, 'C', 'Clave de seguridad',      'gn_psegu', 'gn_psegu.act_segu', null, 4, 'X')
  ) as d (cod_opci, tip_opci, nom_opci, nom_tabl, nom_camp, nom_rela, cod_ante, tip_rela);

-- Employees, contracts and payroll amounts -----------------------------------------------------

select demo.agregar_empleados(1, 2400);
-- every employee's current contract, and a former one for every fifth employee
select demo.agregar_contratos(1, 4800, 5);

-- A few rows with more nulls than the generator leaves.
update bi_emple set tel_resi = null, dir_resi = null, bar_resi = null, fec_naci = null
 where cod_empl % 101 = 0;

insert into nm_conce (cod_conc, nom_conc, tip_conc) values
    ('001', 'Sueldo básico',                'D'),
    ('010', 'Horas extra diurnas',          'D'),
    ('020', 'Auxilio de transporte',        'D'),
    ('100', 'Aporte a salud',               'C'),
    ('110', 'Aporte a pensión',             'C'),
    ('200', 'Bonificación por desempeño',   'D'),
    ('300', 'Prima de servicios',           'D');

-- Three months of amounts for every current contract.
insert into nm_acumu (cod_empr, nro_cont, per_acum, cod_conc, val_acum)
select c.cod_empr, c.nro_cont, p.per_acum, k.cod_conc,
       case k.cod_conc
           when '001' then c.sue_basi
           when '010' then round(c.sue_basi / 240 * 1.25 * (1 + c.nro_cont % 17), 2)
           when '020' then 162000.00
           when '100' then round(c.sue_basi * 0.04, 2)
           when '110' then round(c.sue_basi * 0.04, 2)
           when '200' then 350000.50
       end
  from nm_contr c
 cross join (values (202404), (202405), (202406)) as p (per_acum)
  join nm_conce k on k.cod_conc in ('001', '100', '110')
                  or (k.cod_conc = '020' and c.sue_basi < 2600000)
                  or (k.cod_conc = '010' and c.nro_cont % 3 = 0 and p.per_acum <> 202405)
                  or (k.cod_conc = '200' and c.nro_cont % 5 = 0 and p.per_acum = 202406)
 where c.ind_acti = 'S';

-- Notes: ANA has one pending and one read note in this program; MARTA's pending note belongs to
-- another window; LUIS has none.
insert into gn_notas (cod_usua, nom_form, tex_nota, fec_nota, est_nota) values
    ('ANA',   'FrmGnRepor',  'Revisar el reporte de contratos antes del cierre de nómina.',
     timestamp '2024-06-25 08:30', 'P'),
    ('ANA',   'FrmGnRepor',  'Exportar el listado de empleados para auditoría.',
     timestamp '2024-05-10 14:00', 'L'),
    ('MARTA', 'FrmGnNomina', 'Liquidar las horas extra de junio.',
     timestamp '2024-06-20 10:15', 'P');

analyze;
