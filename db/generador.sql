-- Deterministic makers of employees and contracts, shared by the demo rows and by db/generate.
-- They live in schema "demo", which no suite user can reach.
--
-- Employee e (1, 2, ...) works for company demo.empresa(e) with code 10000000 + 13 e.
-- Contract c belongs to employee (c + 1) / 2: an even c is the employee's current contract, an odd
-- c a former, ended one. Contract numbers are c itself.

create schema demo;

create function demo.empresa(e bigint) returns integer
language sql immutable
as $$ select case when e % 40 = 0 then 4 else 1 + (e % 3)::integer end $$;

-- integer, not bigint: the Word merge writes no large-integer values
create function demo.cod_empl(e bigint) returns integer
language sql immutable
as $$ select (10000000 + 13 * e)::integer $$;

-- The current contract's basic salary; a former contract paid 60 % of it.
create function demo.sueldo(e bigint) returns numeric
language sql immutable
as $$ select round(1300000 + (e * 7919) % 8700000 + (e % 100) / 100.0, 2) $$;

create function demo.agregar_empleados(desde bigint, hasta bigint) returns void
language sql
as $$
with listas as (
    select array['María José', 'Ana Lucía', 'Begoña', 'Ángela', 'Sofía', 'Valentina', 'Lucía',
                 'Inés', 'Mónica', 'Natalia', 'Paula', 'Camila', 'Verónica', 'Beatriz', 'Patricia',
                 'Andrea', 'Carolina', 'Daniela', 'Gloria', 'Rocío', 'Nuria', 'Montserrat',
                 'Luz Marina', 'Yolanda', 'Esperanza', 'Adriana', 'Julia', 'Raquel', 'Ximena',
                 'Catalina', 'Maité'] as nombres_f,
           array['José', 'Jesús', 'Andrés', 'Íñigo', 'Ramón', 'Martín', 'Sebastián', 'Nicolás',
                 'Tomás', 'Joaquín', 'Germán', 'Óscar', 'Rubén', 'Julián', 'Hernán', 'Simón',
                 'Fabián', 'Iván', 'Adrián', 'Cristóbal', 'Luis', 'Carlos', 'Juan Pablo',
                 'Miguel Ángel', 'Álvaro', 'Héctor', 'Víctor', 'Jorge', 'Fernando', 'Gonzalo',
                 'Ignacio'] as nombres_m,
           array['Núñez', 'Muñoz', 'Ibáñez', 'Peñalosa', 'Castaño', 'Zúñiga', 'Ordóñez', 'Gómez',
                 'Pérez', 'Rodríguez', 'Martínez', 'Hernández', 'Sánchez', 'Díaz', 'López',
                 'González', 'Jiménez', 'Fernández', 'Álvarez', 'Ramírez', 'Gutiérrez', 'Vásquez',
                 'Suárez', 'de la Peña', 'Londoño', 'Montaña', 'Cañas', 'Beltrán', 'Rincón',
                 'Marín', 'Agudelo', 'Quiñones', 'Patiño', 'Acuña', 'Echeverría', 'Salazar',
                 'Ríos', 'Ospina', 'Cárdenas', 'Peña', 'Güiza'] as apellidos,
           array['11', '05', '76', '08', '68', '13'] as dptos,
           array['11001', '05001', '76001', '08001', '68001', '13001'] as ciudades,
           array['Chapinero', 'Usaquén', 'La Candelaria', 'Teusaquillo', 'El Poblado', 'Belén',
                 'Laureles', 'San Fernando', 'Ciudad Jardín', 'El Prado', 'Cabecera del Llano',
                 'Bocagrande', 'Niza', 'Suba', 'Engativá', 'Fontibón', 'Kennedy', 'Santa Fé'] as barrios,
           array['PR', 'BA', 'TE', 'TG', 'UN', 'ES'] as grados,
           array['Bachiller', 'Bachiller Académico', 'Técnico en Nómina', 'Tecnólogo en Gestión Humana',
                 'Administración de Empresas', 'Especialización en Derecho Laboral'] as titulos
),
filas as (
    select e,
           e % 2 = 0 as mujer,
           1 + (e * 5) % 6 as ciudad,
           1 + (e * 3) % 6 as nacio,
           1 + e % 6 as grado,
           listas.*
      from generate_series(desde, hasta) as e, listas
),
personas as (
    select filas.*,
           case when mujer then nombres_f[1 + (e * 7) % cardinality(nombres_f)]
                else nombres_m[1 + (e * 7) % cardinality(nombres_m)] end
               as nombre,
           apellidos[1 + (e * 11) % cardinality(apellidos)]
               || case when e % 13 = 0 then ''
                       else ' ' || apellidos[1 + (e * 17 + 5) % cardinality(apellidos)] end
               as apellido
      from filas
)
insert into bi_emple (
    cod_empr, cod_empl, nom_empl, ape_empl, tip_docu, dto_expe, pai_expe, mpi_expe, cod_inte,
    nac_iona, sex_empl, cla_lmil, num_lmil, pai_naci, dto_naci, mpi_naci, fec_naci, pai_resi,
    dto_resi, mpi_resi, dir_resi, bar_resi, tel_resi, est_civi, per_carg, gra_educ, tit_obte,
    pro_titu, mat_prof, ano_serp, mes_serp, dia_serp, vin_serp, ano_spri, mes_spri, dia_spri,
    vin_spri, ult_enti, pub_real, obs_erva, act_usua, act_hora, act_esta, box_mail, tel_trab,
    tel_movi, rmt_imag, ind_rest)
select demo.empresa(e),
       demo.cod_empl(e),
       nombre,
       apellido,
       case when e % 97 = 0 then 'PA' when e % 50 = 0 then 'CE' else 'CC' end,
       dptos[ciudad], 'COL', ciudades[ciudad],
       'I' || lpad(e::text, 7, '0'),
       case when e % 97 = 0 then 'Española' when e % 50 = 0 then 'Venezolana' else 'Colombiana' end,
       case when mujer then 'F' else 'M' end,
       case when mujer then null else '1' end,
       case when mujer or e % 5 = 0 then null else (demo.cod_empl(e) * 3)::text end,
       'COL', dptos[nacio], ciudades[nacio],
       date '1958-01-01' + ((e * 4447) % 16000)::integer,
       'COL', dptos[ciudad], ciudades[ciudad],
       'Calle ' || (1 + e % 170) || ' # ' || (1 + (e * 7) % 90) || '-' || (1 + e % 60),
       barrios[1 + (e * 13) % cardinality(barrios)],
       '60' || (1 + e % 8) || lpad(((e * 7919) % 10000000)::text, 7, '0'),
       (array['S', 'C', 'U', 'V', 'D'])[1 + e % 5],
       case when e % 11 = 0 then null else (e % 4)::smallint end,
       grados[grado], titulos[grado],
       case when grado >= 5 then titulos[grado] end,
       case when grado >= 5 and e % 3 = 0 then 'MP-' || lpad(e::text, 6, '0') end,
       (e % 10)::smallint, (e % 12)::smallint, (e % 30)::smallint, 'N',
       ((e * 3) % 20)::smallint, ((e * 5) % 12)::smallint, ((e * 7) % 30)::smallint, 'S',
       (array['Ecopetrol S.A.', 'Banco de Bogotá', 'Alcaldía de Medellín', null,
              'Compañía Nacional de Chocolates', null])[1 + e % 6],
       'N',
       case e % 6
           when 1 then 'Sin novedades.'
           when 2 then 'Vacaciones pendientes: ' || (1 + e % 15) || ' días.' || E'\n'
                       || 'Revisar afiliación a la EPS y al fondo de pensiones.'
           when 3 then 'Hoja de vida revisada por la coordinación de Gestión Humana. '
                       || 'El trabajador aportó diplomas, certificados laborales y la constancia de '
                       || 'afiliación a la caja de compensación; queda pendiente la actualización de '
                       || 'su dirección de residencia y del número de cuenta para el pago de la nómina. '
                       || 'Próxima revisión: año ' || (2025 + e % 3) || '.'
           when 5 then 'Certificó el curso de ofimática básica en ' || (2000 + e % 20)
                       || '; habla español y algo de inglés.'
       end,
       'ANA',
       timestamp '2024-01-15 08:00' + e * interval '17 minutes',
       'A',
       case when e % 9 = 0 then null
            else translate(lower(split_part(nombre, ' ', 1) || '.' || split_part(apellido, ' ', 1)),
                           'áéíóúüñ', 'aeiouun') || e || '@correo.com.co' end,
       '601' || lpad(((e * 104729) % 10000000)::text, 7, '0'),
       case when e % 7 = 0 then null else '3' || lpad(((e * 1299709) % 1000000000)::text, 9, '0') end,
       case when e % 10 = 0 then 'fotos/' || demo.cod_empl(e) || '.jpg' end,
       'N'
  from personas
$$;

-- Contracts desde..hasta; an odd (former) contract only when its employee's number is a
-- multiple of anterior_cada.
create function demo.agregar_contratos(desde bigint, hasta bigint, anterior_cada integer) returns void
language sql
as $$
with filas as (
    select c,
           (c + 1) / 2 as e,
           c % 2 = 0 as actual
      from generate_series(desde, hasta) as c
     where c % 2 = 0 or ((c + 1) / 2) % anterior_cada = 0
),
tipos as (
    select filas.*,
           case when actual then (array['IN', 'FI', 'OB', 'AP', 'IN', 'IN'])[1 + e % 6] else 'FI' end
               as tipo,
           case when actual then date '2005-01-01' + ((e * 37) % 7000)::integer
                else date '1996-01-01' + ((e * 29) % 3000)::integer end as ingreso,
           case when actual then demo.sueldo(e) else round(demo.sueldo(e) * 0.6, 2) end as sueldo
      from filas
),
plazos as (
    select tipos.*,
           case when tipo = 'FI' then ingreso + 365 * (1 + (e % 3)::integer)
                when tipo = 'AP' then ingreso + 180 end as vence
      from tipos
)
insert into nm_contr (
    cod_empr, nro_cont, cod_empl, tip_cont, tip_remu, por_remu, man_turn, tip_sala, fec_cont,
    fec_ingr, fec_venc, tip_rete, ind_sind, cod_carg, cod_ccos, for_pago, mar_tarj, ind_acti,
    cod_mdej, fec_deja, cod_tnom, fec_vaca, fec_anti, sue_basi, fec_suel, sue_ante, con_fij1,
    fec_fij1, cod_niv1, cod_niv2, obs_erva, act_usua, act_hora, act_esta, cod_area, fol_cont,
    com_flex, tip_coti)
select demo.empresa(e), c, demo.cod_empl(e), tipo,
       'M',
       case when tipo = 'AP' then 75.00 else 100.00 end,
       'N',
       case when sueldo > 9000000 then 'I' else 'B' end,
       ingreso - (e % 10)::integer,
       ingreso,
       vence,
       '1',
       case when e % 9 = 0 then 'S' else 'N' end,
       (array['AUX01', 'ANA02', 'COO03', 'GER04', 'CON05', 'TEC06', 'ASI07', 'DIR08'])[1 + (e * 3) % 8],
       (array['1001', '1002', '2001', '3001', '3002'])[1 + e % 5],
       case when e % 4 = 0 then 'C' else 'T' end,
       'S',
       case when actual then 'S' else 'N' end,
       case when actual then null else 'VENC' end,
       case when actual then null else vence end,
       case when e % 3 = 0 then 'QUI' else 'MEN' end,
       case when actual then ingreso + 365 * (1 + (e % 4)::integer) end,
       ingreso,
       sueldo,
       case when actual then date '2024-01-01' else ingreso end,
       case when actual and e % 8 <> 0 then round(sueldo * 0.91, 2) end,
       case when sueldo < 2600000 then '020' end,
       case when sueldo < 2600000 then ingreso end,
       'N' || demo.empresa(e),
       (array['1001', '1002', '2001', '3001', '3002'])[1 + e % 5],
       case when not actual then 'Contrato terminado por vencimiento del término pactado.'
            when e % 10 = 0 then 'Pendiente renovación; revisar la cláusula de confidencialidad.' end,
       'ANA',
       timestamp '2024-01-15 08:00' + c * interval '7 minutes',
       'A',
       (array['ADM', 'FIN', 'OPE', 'COM', 'TIC'])[1 + e % 5],
       'F-' || c,
       'N',
       case when tipo = 'AP' then '12' else '01' end
  from plazos
$$;

-- Adds n contracts after the last one, with the employees they need (two contracts each).
create function demo.generar(n bigint) returns bigint
language plpgsql
as $$
declare
    ultimo bigint;
    primero bigint;
begin
    if n < 1 then
        raise exception 'el número de contratos debe ser positivo: %', n;
    end if;
    select coalesce(max(nro_cont), 0) into ultimo from nm_contr;
    -- start on a former (odd) contract of a new employee
    primero := ultimo + 1 + (ultimo % 2 = 1)::integer;
    perform demo.agregar_empleados((primero + 1) / 2, (primero + n) / 2);
    perform demo.agregar_contratos(primero, primero + n - 1, 1);
    return n;
end
$$;
